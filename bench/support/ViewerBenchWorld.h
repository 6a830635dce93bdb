#pragma once

#include <memory>
#include <string>

#include "engine/automation/ModuleSet.h"
#include "engine/core/Engine.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "tools/modelgen/ModelGenerator.h"

namespace engine {
class Camera;
class GameObject;
}  // namespace engine

// The viewer benches' world: the headless platform on a data folder of its own, an engine on the
// fake clock with the app's modules as asked (physics: the ray casts' world), the app's component
// types and content, the store, and a "Main Camera" that sees a large model whole. Logging is off,
// so that writing lines is not what is measured.
class ViewerBenchWorld {
public:
    explicit ViewerBenchWorld(const std::string& folderName, const engine::ModuleSet::Options& modules);
    ~ViewerBenchWorld();

    engine::HeadlessPlatform& platform() { return *platform_; }
    engine::Engine& engine() { return *engine_; }
    engine::Camera& camera() { return *camera_; }
    const engine::ModuleSet& modules() const { return *modules_; }

    // Generated parts in modules of 200 assemblies of 10 parts (a top-level group holds 2,000
    // parts), placed at the root as "machine".
    static engine::GameObject& placeGenerated(int parts, long long triangles);

private:
    std::unique_ptr<engine::HeadlessPlatform> platform_;
    std::unique_ptr<engine::ModuleSet> modules_;  // outlives the engine
    std::unique_ptr<engine::Engine> engine_;
    engine::Camera* camera_ = nullptr;
};
