#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// The frame is drawn into a multisampled colour + depth buffer of our own, then resolved into a
// plain one that stays readable (screenshots) and is copied to the window. Owning the buffers
// gives the same multisampling on every backend, the offscreen driver's included.
class RenderTarget {
public:
    RenderTarget() = default;
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // (Re)creates the buffers when the size changes; samples is clamped to what GL offers.
    bool ensure(glm::ivec2 size, int samples);
    void bindForDrawing() const;
    // Resolves the samples and copies the frame to the default framebuffer.
    void resolveAndPresent() const;
    // The last resolved frame, rows top first (RGBA8).
    bool readPixels(std::vector<std::uint8_t>& rgba) const;

    glm::ivec2 size() const { return size_; }
    int samples() const { return samples_; }

private:
    void release();
    glm::ivec2 size_{0};
    int samples_ = 0;
    unsigned msFbo_ = 0, msColor_ = 0, msDepth_ = 0;
    unsigned resolveFbo_ = 0, resolveColor_ = 0;
};

}  // namespace engine
