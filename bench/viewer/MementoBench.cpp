// The viewer's undo stack on a large model: how long saving a memento (with the reload that puts
// the new state on screen) and undoing one take, and how many bytes a memento adds beside the
// model's vertex and index bytes. A memento copies nodes, not vertices, so the bytes should grow
// with the number of parts and stay independent of the triangle count.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>

#include "app/camera/RotateAxis.h"
#include "app/core/SaveData.h"
#include "app/main/AppComponents.h"
#include "app/viewer/RuntimeController.h"
#include "bench/support/AllocationCounter.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "tools/modelgen/ModelGenerator.h"

using engine::GameObject;

namespace {

struct Viewer {
    std::unique_ptr<engine::HeadlessPlatform> platform;
    std::unique_ptr<engine::Engine> engine;
    std::size_t meshBytes = 0;
    std::size_t parts = 0;
};

// One viewer per model size, kept for the whole run (building it is not what is measured).
Viewer& viewerFor(int parts, long long triangles) {
    static std::unique_ptr<Viewer> current;  // one engine at a time
    static std::pair<int, long long> key;
    if (current && key == std::make_pair(parts, triangles)) return *current;
    if (current) {
        current->engine.reset();
        current.reset();
    }
    key = {parts, triangles};
    current = std::make_unique<Viewer>();
    Viewer& v = *current;
    engine::Log::setEcho(false);
    engine::Log::setHistoryLimit(0);
    engine::PlatformOptions po;
    po.dataFolder = std::filesystem::temp_directory_path() / "partsview-memento-bench";
    po.useSystemKeyStore = false;
    v.platform = std::make_unique<engine::HeadlessPlatform>(po);
    engine::EngineOptions eo;
    eo.fixedClock = true;
    v.engine = std::make_unique<engine::Engine>(*v.platform, eo);
    engine::Resources::setRoot(PARTSVIEW_SOURCE_DIR "/assets");
    registerAppComponents();

    GameObject::create("SaveData").addComponent<SaveData>();
    GameObject& camera = GameObject::create("Main Camera");
    camera.addComponent<engine::Camera>();

    auto bytes = tools::ModelGenerator::generate({parts, triangles});
    engine::ModelBundle::LoadError error;
    auto bundle = engine::ModelBundle::loadFromMemory(bytes, error);
    if (!bundle) throw std::runtime_error(error.text);
    GameObject& placed = GameObject::instantiate(bundle->mainObject());
    placed.setName("machine");
    std::set<const engine::MeshData*> seen;
    for (auto* r : placed.getComponentsInChildren<engine::MeshRenderer>(true)) {
        ++v.parts;
        const engine::MeshData* d = r->mesh.data();
        if (!d || !seen.insert(d).second) continue;
        v.meshBytes += d->byteSize();
    }
    bundle->unload();
    camera.addComponent<RotateAxis>();
    camera.addComponent<RuntimeController>();
    for (int i = 0; i < 3; ++i) v.engine->runFrame();
    if (!RuntimeController::RC || RuntimeController::RC->Mementos.size() != 1) throw std::runtime_error("the viewer did not start");
    return v;
}

GameObject& displayedModel() { return *GameObject::findWithTag("machine"); }

void BM_SaveMementoWithReload(benchmark::State& state) {
    Viewer& v = viewerFor(static_cast<int>(state.range(0)), state.range(1));
    RuntimeController& rc = *RuntimeController::RC;
    for (auto _ : state) {
        rc.SaveMemento(displayedModel().transform(), true);
        state.PauseTiming();
        v.engine->runFrame();  // the replaced model goes at the end of the frame
        rc.UndoMemento();
        v.engine->runFrame();
        state.ResumeTiming();
    }
    // Bytes a memento holds: the inactive snapshot alone.
    std::size_t before = AllocationCounter::current();
    GameObject& displayed = displayedModel();
    rc.SaveMemento(displayed.transform(), false);
    std::size_t added = AllocationCounter::current() - before;
    displayed.setActive(true);
    rc.UndoMemento();
    v.engine->runFrame();
    state.counters["parts"] = static_cast<double>(v.parts);
    state.counters["memento_bytes"] = static_cast<double>(added);
    state.counters["mesh_bytes"] = static_cast<double>(v.meshBytes);
    state.counters["memento_per_mesh_byte"] = static_cast<double>(added) / static_cast<double>(v.meshBytes);
    state.counters["memento_bytes_per_part"] = static_cast<double>(added) / static_cast<double>(v.parts);
}

void BM_UndoMemento(benchmark::State& state) {
    Viewer& v = viewerFor(static_cast<int>(state.range(0)), state.range(1));
    RuntimeController& rc = *RuntimeController::RC;
    for (auto _ : state) {
        state.PauseTiming();
        rc.SaveMemento(displayedModel().transform(), true);
        v.engine->runFrame();
        state.ResumeTiming();
        rc.UndoMemento();
        state.PauseTiming();
        v.engine->runFrame();
        state.ResumeTiming();
    }
}

// 20,000 parts at two triangle counts: the bytes per memento should not follow the triangles.
BENCHMARK(BM_SaveMementoWithReload)->Args({20000, 2000000})->Args({20000, 200000})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UndoMemento)->Args({20000, 2000000})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
