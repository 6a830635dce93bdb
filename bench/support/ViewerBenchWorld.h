#pragma once

#include <memory>
#include <string>

#include "bench/support/BenchEngine.h"

namespace engine {
class Camera;
class GameObject;
class HeadlessPlatform;
class ModelBundle;
class Platform;
}  // namespace engine

// The viewer benches' world: a bench engine with the app's modules as asked (physics: the ray
// casts' world), the app's component types and content, the store, and a "Main Camera" that sees
// a large model whole. On the headless platform with a data folder of its own, or on the
// caller's platform (BenchEngine::offscreen() to draw).
class ViewerBenchWorld {
public:
    ViewerBenchWorld(const std::string& folderName, const engine::ModuleSet::Options& modules);
    ViewerBenchWorld(engine::Platform& platform, const engine::ModuleSet::Options& modules);
    ~ViewerBenchWorld();

    engine::Engine& engine() { return bench_->engine(); }
    engine::Camera& camera() { return *camera_; }
    const engine::ModuleSet& modules() const { return bench_->modules(); }

    // Generated parts in modules of 200 assemblies of 10 parts (a top-level group holds 2,000
    // parts), read through the bundle loader.
    static std::unique_ptr<engine::ModelBundle> generated(int parts, long long triangles);
    // The same placed at the root as "machine".
    static engine::GameObject& placeGenerated(int parts, long long triangles);

private:
    void populate();

    std::unique_ptr<engine::HeadlessPlatform> headless_;  // when the world has its own platform
    std::unique_ptr<BenchEngine> bench_;
    engine::Camera* camera_ = nullptr;
};
