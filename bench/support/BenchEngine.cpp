/*
 * Builds an engine on a fixed clock over a borrowed platform, silences the log first, then adds
 * the modules to that engine. The offscreen window and camera placement are static helpers that
 * need no instance.
 */
#include "bench/support/BenchEngine.h"

#include <filesystem>

#include "engine/core/Bounds.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Camera.h"

BenchEngine::BenchEngine(engine::Platform& platform, const engine::ModuleSet::Options& modules) {
    engine::Log::setEcho(false);
    engine::Log::setHistoryLimit(0);
    engine::EngineOptions eo;
    eo.fixedClock = true;
    engine_ = std::make_unique<engine::Engine>(platform, eo);
    modules_ = std::make_unique<engine::ModuleSet>(*engine_, platform, modules);
}

// Members die in reverse order, which would take the modules first; the explicit reset ends the
// engine while they still exist.
BenchEngine::~BenchEngine() { engine_.reset(); }

engine::SdlPlatform& BenchEngine::offscreen() {
    static engine::SdlPlatform* p = [] {
        engine::SdlPlatformOptions o;
        o.offscreen = true;
        o.width = 960;
        o.height = 540;
        o.base.dataFolder = std::filesystem::temp_directory_path() / "pv-offscreen-bench";
        o.base.useSystemKeyStore = false;
        return new engine::SdlPlatform(o);
    }();
    return *p;
}

void BenchEngine::view(engine::Camera& camera, const engine::Bounds& box, glm::vec3 away) {
    const float diagonal = glm::length(box.size());
    camera.fieldOfView = 45.0f;
    camera.farClipPlane = diagonal * 4.0f;
    engine::Transform& t = camera.gameObject().transform();
    // `away` is not normalised: with a diagonal of 5, (0, 0, 2) puts the camera 10 from the centre
    // and the far plane at 20.
    t.setPosition(box.center() + away * diagonal);
    t.lookAt(box.center(), glm::vec3(0, 1, 0));
}
