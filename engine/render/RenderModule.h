#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/EngineModule.h"
#include "engine/render/Color.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/RenderTarget.h"

namespace engine {

class Platform;

struct RenderOptions {
    int msaaSamples = 4;                      // clamped to what the GL offers
    Color clearColor = Color::hex(0xF4F6F8);  // behind everything when no camera clears
};

// Draws the running scene each frame (the engine's draw step): every active camera in order of
// depth, then the overlay (the UI module), into a multisampled frame that is resolved and copied
// to the window at the end of the frame. Does nothing on a platform that does not render.
// The platform's GL context must outlive this module.
class RenderModule : public EngineModule {
public:
    explicit RenderModule(Platform& platform, RenderOptions options = {});
    ~RenderModule() override;
    RenderModule(const RenderModule&) = delete;
    RenderModule& operator=(const RenderModule&) = delete;

    // The module of the running program (the last one made), or nullptr.
    static RenderModule* current();

    // A lost context: everything on the GPU is made again; low memory: unused GPU copies go.
    void lifecycle(LifecycleEvent event) override;
    void draw() override;
    void endFrame() override;

    // Drawn after the 3D pass, into the same frame (pixels size given).
    void setOverlay(std::function<void(glm::ivec2 size)> overlay) { overlay_ = std::move(overlay); }
    // Subtrees the 3D pass leaves out (the UI module draws 3D content under UI itself).
    void setSkipSubtree(GlRenderer::SkipFn skip) { skip_ = std::move(skip); }
    void setClearColor(const Color& color) { options_.clearColor = color; }
    // The ring's colours, the ghosts' look and the cutting planes, read every frame (GlRenderer).
    RenderStyle& style() { return style_; }

    // The GL side, once the first frame has set it up (nullptr before, or without GL).
    GlRenderer* gl() { return ready_ ? gl_.get() : nullptr; }
    // The last finished frame, rows top first (RGBA8); false before the first frame.
    bool readPixels(std::vector<std::uint8_t>& rgba, glm::ivec2& size) const;
    // Writes the last finished frame as a PNG, opaque, top row first. False with a log line when
    // there is no frame yet or the file cannot be written.
    bool screenshot(const std::string& path) const;
    int samples() const { return target_ ? target_->samples() : 0; }

private:
    bool setUp();
    Platform& platform_;
    RenderOptions options_;
    RenderStyle style_;
    std::unique_ptr<GlRenderer> gl_;
    std::unique_ptr<RenderTarget> target_;
    std::function<void(glm::ivec2)> overlay_;
    GlRenderer::SkipFn skip_;
    bool tried_ = false;
    bool ready_ = false;
    bool drewThisFrame_ = false;
    bool reportedError_ = false;
    std::uint64_t frames_ = 0;
    int contextsMade_ = 0;  // contexts after the first
};

}  // namespace engine
