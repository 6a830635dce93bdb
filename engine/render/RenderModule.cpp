/*
 * Runs the frame around GlRenderer: draw() clears a RenderTarget, draws the cameras and the
 * overlay into it, and endFrame() then resolves and presents it. GL objects are made in the first
 * draw() on a platform that renders, not in the constructor. The flags tried_, ready_ and
 * drewThisFrame_ carry the state between calls, and a lost context resets them so that the next
 * draw() sets everything up again.
 */
#include "engine/render/RenderModule.h"

#include <algorithm>

#include <epoxy/gl.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/PngImage.h"

namespace engine {
namespace {

RenderModule* s_current = nullptr;

}  // namespace

RenderModule::RenderModule(Platform& platform, RenderOptions options) : platform_(platform), options_(options) {
    s_current = this;
}

RenderModule::~RenderModule() {
    // A module made later may have taken the pointer over; clearing it regardless would lose that
    // one.
    if (s_current == this) s_current = nullptr;
}

RenderModule* RenderModule::current() { return s_current; }

bool RenderModule::setUp() {
    // Set before the attempt, so a failed set-up isn't repeated every frame; only a lost context
    // allows another try.
    tried_ = true;
    gl_ = std::make_unique<GlRenderer>();
    if (!gl_->init()) {
        Log::line("[Render] Drawing is off: the shaders could not be built on this GL.");
        gl_.reset();
        return false;
    }
    target_ = std::make_unique<RenderTarget>();
    Log::line(std::string("[Render] ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
              reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    // Set last: once true, both gl_ and target_ exist, which draw() and endFrame() rely on without
    // checking.
    ready_ = true;
    return true;
}

void RenderModule::lifecycle(LifecycleEvent event) {
    if (event == LifecycleEvent::LowMemory) {
        if (gl_) gl_->collectGarbage();
        return;
    }
    if (event != LifecycleEvent::ContextLost) return;
    // Every program, buffer, texture and frame buffer went with the old context. The GPU copies
    // are made again from the meshes and pictures the scene still holds, on the next draw. The
    // old names mean nothing in the new context, so deleting them frees nothing and hurts nothing.
    target_.reset();
    gl_.reset();
    // glGetError hands out one recorded error per call, hence the loop. An error left over would
    // be blamed on a later frame and use up the single report endFrame() makes.
    while (glGetError() != GL_NO_ERROR) {
    }
    tried_ = false;
    ready_ = false;
    drewThisFrame_ = false;
    ++contextsMade_;
}

void RenderModule::draw() {
    // Cleared ahead of the early returns, so endFrame() doesn't present a frame that was skipped.
    drewThisFrame_ = false;
    if (!platform_.renders()) return;
    if (!tried_ && setUp() && contextsMade_ > 0) Log::line("[Render] Every GPU resource was made again for the new context.");
    if (!ready_) return;
    glm::ivec2 size = platform_.screenSize();
    if (!target_->ensure(size, options_.msaaSamples)) return;
    target_->bindForDrawing();
    // glClear obeys the scissor box and the depth mask, so state left by earlier drawing could
    // otherwise keep old pixels or depths.
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    const Color& c = options_.clearColor;
    glClearColor(c.r, c.g, c.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    std::vector<Camera*> cameras = Camera::allActive();
    // Lower depths draw first, and equal ones keep their order from allActive(): depths 1, 0, 1
    // become 0, first 1, second 1.
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    gl_->beginFrame();
    gl_->setStyle(style_);
    for (Camera* cam : cameras) gl_->drawCamera(*cam, size, skip_);

    if (overlay_) overlay_(size);
    drewThisFrame_ = true;
}

void RenderModule::endFrame() {
    if (!ready_ || !drewThisFrame_) return;
    target_->resolveAndPresent();
    if (GLenum err = glGetError(); err != GL_NO_ERROR && !reportedError_) {
        reportedError_ = true;  // once: a broken frame repeats every frame
        Log::line("[Render] GL error " + std::to_string(err) + " while drawing a frame.");
    }
    // Counts presented frames only, so garbage is collected at the 120th, 240th and so on.
    if (++frames_ % 120 == 0) gl_->collectGarbage();
}

bool RenderModule::readPixels(std::vector<std::uint8_t>& rgba, glm::ivec2& size) const {
    if (!ready_ || !target_) return false;
    size = target_->size();
    return target_->readPixels(rgba);
}

bool RenderModule::screenshot(const std::string& path) const {
    std::vector<std::uint8_t> rgba;
    glm::ivec2 size{0};
    if (!readPixels(rgba, size)) {
        Log::line("[Render] No frame has been drawn yet; no screenshot was written to " + path + ".");
        return false;
    }
    // Byte 3 of each four is alpha; only this copy of the pixels is changed.
    for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the screen is opaque
    if (!PngImage::write(path, size, rgba)) {
        Log::line("[Render] The screenshot could not be written to " + path + ".");
        return false;
    }
    Log::line("[Render] Screenshot written to " + path);
    return true;
}

}  // namespace engine
