#pragma once

#include <glm/glm.hpp>

#include <memory>
#include <string>

#include "engine/automation/ModuleSet.h"
#include "engine/core/Engine.h"
#include "engine/platform/sdl/SdlPlatform.h"

namespace engine {
class Bounds;
class Camera;
class Platform;
}  // namespace engine

// A benchmark's engine: on the fake clock over the given platform, with the engine modules asked
// for, added in the app's order. Logging is off, so that writing lines is not what is measured.
class BenchEngine {
public:
    BenchEngine(engine::Platform& platform, const engine::ModuleSet::Options& modules);
    ~BenchEngine();

    engine::Engine& engine() { return *engine_; }
    const engine::ModuleSet& modules() const { return *modules_; }

    // A 960×540 window of SDL's offscreen driver (Mesa's software GL on a machine without a GPU),
    // one for the process, made on first use: its GL context outlives the benches that draw in it.
    static engine::SdlPlatform& offscreen();

    // Puts the camera where it sees the whole box: at the box's centre plus `away` times its
    // diagonal, looking at the centre, 45° of view, the far plane well behind the box.
    static void view(engine::Camera& camera, const engine::Bounds& box, glm::vec3 away);

private:
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<engine::ModuleSet> modules_;  // left after the engine: scene teardown reaches it
};
