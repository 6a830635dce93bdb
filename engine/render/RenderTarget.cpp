/*
 * Owns a multisampled framebuffer for drawing and a single-sampled one that receives the resolved
 * colour. ensure must succeed before bindForDrawing; resolveAndPresent then fills the resolved
 * buffer, which readPixels reads back. A framebuffer name of zero means the buffers do not exist,
 * and since GL takes zero for the window, the methods that read or blit test for it first.
 */
#include "engine/render/RenderTarget.h"

#include <algorithm>

#include <epoxy/gl.h>

#include "engine/core/Log.h"

namespace engine {

RenderTarget::~RenderTarget() { release(); }

// Needs the GL context current. Zeroing the names makes a second call harmless and tells ensure to
// build afresh.
void RenderTarget::release() {
    if (msFbo_) glDeleteFramebuffers(1, &msFbo_);
    if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
    GLuint rbs[3] = {msColor_, msDepth_, resolveColor_};
    for (GLuint rb : rbs)
        if (rb) glDeleteRenderbuffers(1, &rb);
    msFbo_ = msColor_ = msDepth_ = resolveFbo_ = resolveColor_ = 0;
    size_ = glm::ivec2(0);
}

bool RenderTarget::ensure(glm::ivec2 size, int samples) {
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Clamped before the comparison below, because samples_ stores the clamped count: asking for 4
    // where GL offers 2 would otherwise rebuild the buffers every frame.
    samples = std::clamp(samples, 0, static_cast<int>(maxSamples));
    if (size == size_ && samples == samples_ && msFbo_) return true;
    release();
    if (size.x <= 0 || size.y <= 0) return false;
    size_ = size;
    samples_ = samples;

    glGenRenderbuffers(1, &msColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, msColor_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
    glGenRenderbuffers(1, &msDepth_);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth_);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, size.x, size.y);
    glGenFramebuffers(1, &msFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msDepth_);
    // The check covers only the framebuffer bound at the moment, so each one is tested while bound
    // and the results are combined.
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    glGenRenderbuffers(1, &resolveColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    glGenFramebuffers(1, &resolveFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveColor_);
    ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        Log::line("[Render] The frame buffers cannot be made (" + std::to_string(size.x) + "x" + std::to_string(size.y) +
                  ", " + std::to_string(samples) + " samples).");
        // Leaves no half-built target behind, so the next call starts from nothing and tries
        // again.
        release();
    }
    return ok;
}

void RenderTarget::bindForDrawing() const {
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo_);
    glViewport(0, 0, size_.x, size_.y);
}

void RenderTarget::resolveAndPresent() const {
    if (!msFbo_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    // A blit from a multisampled buffer averages its samples; source and destination rectangles
    // have to match for that. Depth is not copied, as the resolve buffer has none.
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The second blit is a plain copy to the window, so the resolved buffer still holds the frame
    // for readPixels.
    glBlitFramebuffer(0, 0, size_.x, size_.y, 0, 0, size_.x, size_.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool RenderTarget::readPixels(std::vector<std::uint8_t>& rgba) const {
    if (!resolveFbo_) return false;
    const auto w = static_cast<std::size_t>(size_.x), h = static_cast<std::size_t>(size_.y);
    std::vector<std::uint8_t> raw(w * h * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, resolveFbo_);
    // Rows must be packed without padding to fit raw, whatever alignment other code has set.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size_.x, size_.y, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    rgba.resize(raw.size());
    // With h = 3, output row 0 is copied from raw row 2, row 1 from row 1 and row 2 from row 0.
    for (std::size_t y = 0; y < h; ++y)  // GL rows start at the bottom
        std::copy_n(raw.data() + (h - 1 - y) * w * 4, w * 4, rgba.data() + y * w * 4);
    return true;
}

}  // namespace engine
