// One frame of the 20,000-part generated model (tools/modelgen) drawn by the engine's renderer
// through SDL's offscreen driver, from the viewer's usual distance: every part in view, the
// whole frame finished (read back) before the clock stops. On a machine without a GPU this is
// Mesa's software rasteriser, so the figure is the shading's cost on the CPU, a worst case.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/assets/bundle/ModelBundle.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/core/Bounds.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "tools/modelgen/ModelGenerator.h"

using engine::GameObject;

namespace {

engine::SdlPlatform& platform() {
    static engine::SdlPlatform* p = [] {
        engine::SdlPlatformOptions o;
        o.offscreen = true;
        o.width = 960;
        o.height = 540;
        o.base.dataFolder = std::filesystem::temp_directory_path() / "pv-frame-bench";
        o.base.useSystemKeyStore = false;
        return new engine::SdlPlatform(o);
    }();
    return *p;
}

void BM_FrameOfGeneratedModel(benchmark::State& state) {
    engine::Log::setEcho(false);
    engine::Log::setHistoryLimit(0);
    engine::EngineOptions eo;
    eo.fixedClock = true;
    engine::Engine eng(platform(), eo);
    engine::RenderModule render(platform());
    eng.addModule(render);

    engine::ModelBundle::LoadError error;
    auto bundle = engine::ModelBundle::loadFromMemory(
        tools::ModelGenerator::generate({.parts = static_cast<int>(state.range(0)), .triangles = state.range(1)}), error);
    if (!bundle) {
        state.SkipWithError(error.text.c_str());
        return;
    }
    GameObject& model = GameObject::instantiate(bundle->mainObject());
    bundle->unload();
    engine::Bounds box;
    for (auto* r : model.getComponentsInChildren<engine::MeshRenderer>()) box.encapsulate(r->bounds());
    GameObject& camera = GameObject::create("Main Camera");
    auto& cam = camera.addComponent<engine::Camera>();
    cam.fieldOfView = 45.0f;
    cam.farClipPlane = glm::length(box.size()) * 4.0f;
    camera.transform().setPosition(box.center() + glm::vec3(0.0f, 0.0f, -1.3f * glm::length(box.size())));
    camera.transform().lookAt(box.center(), glm::vec3(0, 1, 0));
    GameObject::create("Light").addComponent<engine::Light>();

    std::vector<std::uint8_t> pixels;
    glm::ivec2 size;
    eng.runFrame();  // uploads the meshes once
    for (auto _ : state) {
        eng.runFrame();
        render.readPixels(pixels, size);  // waits for the frame to finish
    }
    state.counters["parts"] = static_cast<double>(model.getComponentsInChildren<engine::MeshRenderer>().size());
}

}  // namespace

BENCHMARK(BM_FrameOfGeneratedModel)->Args({20000, 200000})->Args({20000, 2000000})->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
