// The viewer's undo stack on a large model: the bytes a step keeps (isolate, hide, search) beside
// the model's vertex and index bytes, and how long a step takes (isolate, hide, undo, reset) until
// its result stands and the next tap can be answered. A memento records a view of the one model,
// so its bytes should follow neither the parts nor the triangles, and the colliders stay one set.
//
// The model: 20,000 parts in 10 modules of 200 assemblies of 10 parts, so that a top-level group
// (what a tap selects, isolate shows and hide takes away) holds 2,000 parts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <vector>

#include "app/camera/RotateAxis.h"
#include "app/viewer/ClickEvent.h"
#include "app/viewer/PartLocator.h"
#include "app/viewer/RuntimeController.h"
#include "bench/support/AllocationCounter.h"
#include "bench/support/Timings.h"
#include "bench/support/ViewerBenchWorld.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

using engine::GameObject;
using Clock = Timings::Clock;

namespace {

constexpr int kParts = 20000;

struct Viewer {
    std::unique_ptr<ViewerBenchWorld> world;
    engine::Engine* engine = nullptr;
    engine::Camera* camera = nullptr;
    ClickEvent* click = nullptr;
    std::size_t meshBytes = 0;
    std::size_t parts = 0;
};

// One viewer per triangle count, kept for the whole run (building it is not what is measured).
Viewer& viewerFor(long long triangles) {
    static std::unique_ptr<Viewer> current;  // one engine at a time
    static long long key = 0;
    if (current && key == triangles) return *current;
    current.reset();
    key = triangles;
    current = std::make_unique<Viewer>();
    Viewer& v = *current;
    engine::ModuleSet::Options modules;
    modules.physics = true;
    v.world = std::make_unique<ViewerBenchWorld>("partsview-memento-bench", modules);
    v.engine = &v.world->engine();
    v.camera = &v.world->camera();
    GameObject& camera = v.camera->gameObject();
    GameObject& placed = ViewerBenchWorld::placeGenerated(kParts, triangles);
    std::set<const engine::MeshData*> seen;
    for (auto* r : placed.getComponentsInChildren<engine::MeshRenderer>(true)) {
        ++v.parts;
        const engine::MeshData* d = r->mesh.data();
        if (!d || !seen.insert(d).second) continue;
        v.meshBytes += d->byteSize();
    }
    camera.addComponent<RotateAxis>();
    camera.addComponent<RuntimeController>();
    v.click = &camera.addComponent<ClickEvent>();
    for (int i = 0; i < 10; ++i) v.engine->runFrame();
    if (!RuntimeController::RC || RuntimeController::RC->Mementos.size() != 1) throw std::runtime_error("the viewer did not start");
    engine::Physics::prepare();
    return v;
}

// Selects the module that holds the part, as a tap on it would.
void select(Viewer& v, const char* part) { v.click->setParents(PartLocator::find(part)->transform()); }

// The frame in which a step's result stands (a replaced model goes at its end).
void frame(Viewer& v) { v.engine->runFrame(); }

// One ray cast, which brings the colliders up to date with what is shown: the next tap pays no more.
void firstTap(Viewer& v) {
    const glm::vec2 centre = engine::Camera::screenSize() * 0.5f;
    benchmark::DoNotOptimize(PartLocator::hitAt(*v.camera, centre));
}

void settle(Viewer& v) {
    frame(v);
    firstTap(v);
}

void backToStart(Viewer& v) {
    RuntimeController::RC->ResetViewer();
    settle(v);
}

// The heap a step leaves held once it stands (its frame run): the memento and the objects of the
// view (a search holder). The first ray cast afterwards re-places the colliders; what the
// collider world keeps of that is counted apart, in `colliderWorld`.
template <class Step>
double heldBytes(Viewer& v, Step step, double* colliderWorld = nullptr) {
    const std::size_t before = AllocationCounter::current();
    step();
    v.engine->runFrame();
    const std::size_t stands = AllocationCounter::current();
    settle(v);
    const std::size_t after = AllocationCounter::current();
    if (colliderWorld) *colliderWorld = after > stands ? static_cast<double>(after - stands) : 0.0;
    return stands > before ? static_cast<double>(stands - before) : 0.0;
}

void BM_MementoBytes(benchmark::State& state) {
    Viewer& v = viewerFor(state.range(0));
    double isolate = 0, hide = 0, search = 0, world = 0, cycles = 0;
    constexpr int kCycles = 10;
    for (auto _ : state) {
        state.PauseTiming();
        backToStart(v);
        select(v, "GP-010001 Part");
        isolate = heldBytes(v, [&] { v.click->hideParts(false); }, &world);
        backToStart(v);
        select(v, "GP-010001 Part");
        hide = heldBytes(v, [&] { v.click->hideThisPart(); });
        backToStart(v);
        search = heldBytes(v, [&] { v.click->setParentsSearch(*PartLocator::find("GA-1000 Assembly")); });
        backToStart(v);
        // Steps taken and undone again and again leave nothing behind.
        cycles = heldBytes(v, [&] {
            for (int i = 0; i < kCycles; ++i) {
                select(v, "GP-010001 Part");
                v.click->hideParts(false);
                settle(v);
                RuntimeController::RC->UndoMemento();
                settle(v);
            }
        });
        state.ResumeTiming();
    }
    const double largest = std::max({isolate, hide, search});
    state.counters["parts"] = static_cast<double>(v.parts);
    state.counters["mesh_bytes"] = static_cast<double>(v.meshBytes);
    state.counters["isolate_bytes"] = isolate;
    state.counters["hide_bytes"] = hide;
    state.counters["search_bytes"] = search;
    state.counters["memento_per_mesh_byte"] = largest / static_cast<double>(v.meshBytes);
    state.counters["collider_world_bytes"] = world;
    state.counters["held_after_10_undone_isolates"] = cycles;
    state.counters["colliders"] = static_cast<double>(v.world->modules().physics()->colliderCount());
}

// Times a step from a prepared state (untimed): the step with the frame in which its result
// stands (step_), and with the first ray cast after it as well (with_tap_), which is where the
// collider world catches up with the new view.
template <class Prepare, class Step>
void timeStep(benchmark::State& state, Prepare prepare, Step step) {
    Viewer& v = viewerFor(2000000);
    std::vector<double> stands, withTap;
    std::size_t colliders = 0;
    for (auto _ : state) {
        state.PauseTiming();
        backToStart(v);
        prepare(v);
        state.ResumeTiming();
        const auto start = Clock::now();
        step(v);
        frame(v);
        stands.push_back(Timings::ms(Clock::now() - start));
        firstTap(v);
        withTap.push_back(Timings::ms(Clock::now() - start));
        colliders = std::max(colliders, v.world->modules().physics()->colliderCount());
    }
    backToStart(v);
    state.counters["colliders"] = static_cast<double>(colliders);
    Timings::report(state, std::move(stands), "step_");
    Timings::report(state, std::move(withTap), "with_tap_");
}

// Isolate a 2,000-part module: the memento and the whole model leaving the screen for the module.
void BM_Isolate(benchmark::State& state) {
    timeStep(state, [](Viewer& v) { select(v, "GP-010001 Part"); }, [](Viewer& v) { v.click->hideParts(false); });
}

// Hide a 2,000-part module in the whole model.
void BM_Hide(benchmark::State& state) {
    timeStep(state, [](Viewer& v) { select(v, "GP-010001 Part"); }, [](Viewer& v) { v.click->hideThisPart(); });
}

// Undo an isolate: the whole model back on screen.
void BM_UndoIsolate(benchmark::State& state) {
    timeStep(
        state,
        [](Viewer& v) {
            select(v, "GP-010001 Part");
            v.click->hideParts(false);
            settle(v);
        },
        [](Viewer&) { RuntimeController::RC->UndoMemento(); });
}

// Undo a hide: the module back in the model on screen.
void BM_UndoHide(benchmark::State& state) {
    timeStep(
        state,
        [](Viewer& v) {
            select(v, "GP-010001 Part");
            v.click->hideThisPart();
            settle(v);
        },
        [](Viewer&) { RuntimeController::RC->UndoMemento(); });
}

// Reset after a hide, an isolate and a search result in it: three steps dropped, the whole model back.
void BM_Reset(benchmark::State& state) {
    timeStep(
        state,
        [](Viewer& v) {
            select(v, "GP-002001 Part");
            v.click->hideThisPart();
            settle(v);
            select(v, "GP-010001 Part");
            v.click->hideParts(false);
            settle(v);
            v.click->setParentsSearch(*PartLocator::find("GA-1100 Assembly"));  // in the isolated module
            settle(v);
        },
        [](Viewer&) { RuntimeController::RC->ResetViewer(); });
}

// 20,000 parts at two triangle counts: the bytes of a step follow neither.
BENCHMARK(BM_MementoBytes)->Arg(200000)->Arg(2000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Isolate)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Hide)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UndoIsolate)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UndoHide)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Reset)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
