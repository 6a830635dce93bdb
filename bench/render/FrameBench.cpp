// One frame of the 20,000-part generated model (tools/modelgen) drawn by the engine's renderer
// through SDL's offscreen driver, from the viewer's usual distance: every part in view, the
// whole frame finished (read back) before the clock stops, the camera turning about the model. On a machine without a GPU this is
// Mesa's software rasteriser, so the figure is the shading's cost on the CPU, a worst case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "bench/support/BenchEngine.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/automation/ModuleSet.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Bounds.h"
#include "engine/render/Camera.h"
#include "engine/render/GpuGeometry.h"
#include "engine/render/Light.h"
#include "engine/render/MeshData.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderGroup.h"
#include "engine/render/RenderModule.h"
#include "tools/modelgen/ModelGenerator.h"

using engine::GameObject;

namespace {

// The generated model's parts, or all its triangles merged in world space into one mesh drawn
// by a single renderer with the first part's material: the one-draw-call bound of the same
// picture, through the same shaders, target and multisampling.
// What a frame holds beside the model: nothing, a selected module (flat and ringed, as the
// viewer selects a group), or every module moving (as an exploded view pulls them apart).
enum class Scene { Still, Selected, Exploding };

void frameOf(benchmark::State& state, const std::function<std::unique_ptr<engine::ModelBundle>(engine::ModelBundle::LoadError&)>& load,
             bool oneDrawCall, Scene scene = Scene::Still, bool grouped = false) {
    engine::ModuleSet::Options options;
    options.render = true;
    BenchEngine bench(BenchEngine::offscreen(), options);
    engine::Engine& eng = bench.engine();
    engine::RenderModule& render = *bench.modules().render();

    engine::ModelBundle::LoadError error;
    auto bundle = load(error);
    if (!bundle) {
        state.SkipWithError(error.text.c_str());
        return;
    }
    GameObject& model = GameObject::instantiate(bundle->mainObject());
    bundle->unload();
    const auto parts = model.getComponentsInChildren<engine::MeshRenderer>();
    engine::Bounds box;
    for (auto* r : parts) box.encapsulate(r->bounds());
    if (oneDrawCall) {
        engine::MeshData merged;
        for (auto* r : parts) {
            const engine::MeshData& d = *r->mesh.data();
            const glm::mat4& world = r->gameObject().transform().localToWorld();
            const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(world)));
            const auto base = static_cast<std::uint32_t>(merged.positions.size());
            for (std::size_t i = 0; i < d.positions.size(); ++i) {
                merged.positions.push_back(glm::vec3(world * glm::vec4(d.positions[i], 1.0f)));
                merged.normals.push_back(normals * engine::GpuGeometry::unpackNormal(d.packed.normals[i]));
            }
            for (std::uint32_t i : d.indices) merged.indices.push_back(base + i);
        }
        GameObject& single = GameObject::create("All parts");
        auto& renderer = single.addComponent<engine::MeshRenderer>();
        renderer.mesh = engine::Mesh::create(std::move(merged));
        renderer.setSharedMaterial(parts.front()->sharedMaterial());
        model.setActive(false);
    }
    GameObject& camera = GameObject::create("Main Camera");
    BenchEngine::view(camera.addComponent<engine::Camera>(), box, glm::vec3(0.0f, 0.0f, -1.3f));
    GameObject::create("Light").addComponent<engine::Light>();

    // The top-level groups move as one (the viewer marks them so for its exploded view).
    std::vector<GameObject*> modules;
    if (grouped) {
        const GameObject* top = &model;  // down the wrappers to the level that holds the modules
        while (top->childCount() == 1) top = top->children().front().get();
        for (const auto& child : top->children()) {
            child->addComponent<engine::RenderGroup>();
            modules.push_back(child.get());
        }
    }
    std::vector<std::uint8_t> pixels;
    glm::ivec2 size;
    for (int warmUp = 0; warmUp < 3; ++warmUp) eng.runFrame();  // uploads the meshes, lets still parts be batched
    if (scene == Scene::Selected && !modules.empty()) {
        std::size_t selected = 0;
        for (auto* r : modules.front()->getComponentsInChildren<engine::MeshRenderer>()) {
            r->material().setShader("Unlit/Color");
            r->highlight.outline = true;
            ++selected;
        }
        eng.runFrame();
        state.counters["selectedParts"] = static_cast<double>(selected);
        // Parts of the selection the first frame after it drew on their own (0: all from the batches).
        state.counters["drawnOnTheirOwn"] = static_cast<double>(render.gl() ? render.gl()->meshBufferCount() : 0);
    }
    std::vector<glm::vec3> homes;
    for (auto* m : modules) homes.push_back(m->transform().localPosition());
    int frame = 0;
    for (auto _ : state) {
        // Orbiting: the camera turns a little about the model each frame.
        camera.transform().rotateAround(box.center(), glm::vec3(0, 1, 0), 2.0f);
        if (scene == Scene::Exploding) {  // every module out from the centre and back, frame by frame
            const float spread = 0.01f * static_cast<float>(++frame % 2);
            for (std::size_t k = 0; k < modules.size(); ++k)
                modules[k]->transform().setLocalPosition(homes[k] * (1.0f + spread));
        }
        eng.runFrame();
        render.readPixels(pixels, size);  // waits for the frame to finish
    }
    if (render.gl()) state.counters["stateTexels"] = static_cast<double>(render.gl()->sceneBatches().stateUploads());
    state.counters["parts"] = static_cast<double>(parts.size());
    if (grouped) state.counters["groups"] = static_cast<double>(modules.size());
    state.counters["drawCalls"] = static_cast<double>(render.gl() ? render.gl()->drawCalls() : 0);
}

std::unique_ptr<engine::ModelBundle> generated(const benchmark::State& state, engine::ModelBundle::LoadError& error) {
    return engine::ModelBundle::loadFromMemory(
        tools::ModelGenerator::generate({.parts = static_cast<int>(state.range(0)), .triangles = state.range(1)}), error);
}

std::unique_ptr<engine::ModelBundle> demoMachine(engine::ModelBundle::LoadError& error) {
    return engine::ModelBundle::loadFromFile(std::filesystem::path(PV_DEMO_BUNDLE_DIR) / "General_cratewise.glb", error);
}

void BM_FrameOfGeneratedModel(benchmark::State& state) {
    frameOf(state, [&](auto& error) { return generated(state, error); }, false);
}
void BM_FrameOneDrawCallBound(benchmark::State& state) {
    frameOf(state, [&](auto& error) { return generated(state, error); }, true);
}
void BM_FrameOfDemoMachine(benchmark::State& state) { frameOf(state, demoMachine, false); }

// The 20,000-part model in ten modules of 2,000 parts: still, with one module selected, and
// with every module moving, side by side in one run.
std::unique_ptr<engine::ModelBundle> tenModules(const benchmark::State& state, engine::ModelBundle::LoadError& error) {
    return engine::ModelBundle::loadFromMemory(
        tools::ModelGenerator::generate({.parts = static_cast<int>(state.range(0)), .triangles = state.range(1), .assembliesPerModule = 200}),
        error);
}
void BM_FrameStill(benchmark::State& state) {
    frameOf(state, [&](auto& error) { return tenModules(state, error); }, false, Scene::Still, true);
}
void BM_FrameWithAModuleSelected(benchmark::State& state) {
    frameOf(state, [&](auto& error) { return tenModules(state, error); }, false, Scene::Selected, true);
}
void BM_FrameWithEveryModuleMoving(benchmark::State& state) {
    frameOf(state, [&](auto& error) { return tenModules(state, error); }, false, Scene::Exploding, true);
}
void BM_FrameOfDemoMachineBound(benchmark::State& state) { frameOf(state, demoMachine, true); }

}  // namespace

// The fastest of the repetitions beside the median: on a shared machine the least disturbed run
// is the fairest ratio.
void sideBySide(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->UseRealTime()->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    });
}

// The model and its bound side by side, for each size.
BENCHMARK(BM_FrameOfDemoMachine)->Apply(sideBySide);
BENCHMARK(BM_FrameOfDemoMachineBound)->Apply(sideBySide);
BENCHMARK(BM_FrameOfGeneratedModel)->Args({2000, 200000})->Apply(sideBySide);
BENCHMARK(BM_FrameOneDrawCallBound)->Args({2000, 200000})->Apply(sideBySide);
BENCHMARK(BM_FrameOfGeneratedModel)->Args({20000, 200000})->Apply(sideBySide);
BENCHMARK(BM_FrameOneDrawCallBound)->Args({20000, 200000})->Apply(sideBySide);
BENCHMARK(BM_FrameOfGeneratedModel)->Args({20000, 2000000})->Apply(sideBySide);
BENCHMARK(BM_FrameOneDrawCallBound)->Args({20000, 2000000})->Apply(sideBySide);

// The batches' draw state: a selection and moving groups beside the still frame.
BENCHMARK(BM_FrameStill)->Args({20000, 200000})->Apply(sideBySide);
BENCHMARK(BM_FrameWithAModuleSelected)->Args({20000, 200000})->Apply(sideBySide);
BENCHMARK(BM_FrameWithEveryModuleMoving)->Args({20000, 200000})->Apply(sideBySide);

BENCHMARK_MAIN();
