// Taking a large model apart: a tap (ray cast, selection walk, highlight), isolating a
// 2,000-part group and hiding one (each with its memento and the frame that shows it), an exact
// part search and a suggestion query. The model: 20,000 parts and 2 million triangles, in 10
// modules of 200 assemblies of 10 parts, so that a top-level group holds 2,000 parts.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "app/camera/RotateAxis.h"
#include "app/viewer/ClickEvent.h"
#include "app/viewer/PartLocator.h"
#include "app/viewer/PartNameIndex.h"
#include "app/viewer/RuntimeController.h"
#include "bench/support/Timings.h"
#include "bench/support/ViewerBenchWorld.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/Camera.h"

using engine::GameObject;
using Clock = Timings::Clock;

namespace {

constexpr int kParts = 20000;
constexpr long long kTriangles = 2000000;

struct Viewer {
    std::unique_ptr<ViewerBenchWorld> world;
    engine::Engine* engine = nullptr;
    engine::Camera* camera = nullptr;
    ClickEvent* click = nullptr;
    std::vector<glm::vec2> hits;  // screen points where a tap meets the model
};

Viewer& viewer() {
    static std::unique_ptr<Viewer> v;
    if (v) return *v;
    v = std::make_unique<Viewer>();
    engine::ModuleSet::Options modules;
    modules.physics = true;  // the ray casts' world
    v->world = std::make_unique<ViewerBenchWorld>("partsview-picking-bench", modules);
    v->engine = &v->world->engine();
    v->camera = &v->world->camera();
    GameObject& camera = v->camera->gameObject();
    ViewerBenchWorld::placeGenerated(kParts, kTriangles);
    camera.addComponent<RotateAxis>();
    camera.addComponent<RuntimeController>();
    v->click = &camera.addComponent<ClickEvent>();
    for (int i = 0; i < 10; ++i) v->engine->runFrame();
    if (!RuntimeController::RC || RuntimeController::RC->Mementos.size() != 1) throw std::runtime_error("the viewer did not start");
    engine::Physics::prepare();
    // Points on a grid over the screen that meet the model.
    const glm::vec2 screen = engine::Camera::screenSize();
    for (int i = 1; i < 40; ++i)
        for (int j = 1; j < 40; ++j) {
            glm::vec2 p(screen.x * static_cast<float>(i) / 40.0f, screen.y * static_cast<float>(j) / 40.0f);
            if (PartLocator::hitAt(*v->camera, p)) v->hits.push_back(p);
        }
    if (v->hits.empty()) throw std::runtime_error("the model shows nowhere");
    return *v;
}

// What one tap costs in its frame: the ray, the walk up to the top-level group, the highlight
// of every mesh in it (and switching the previous group back).
void BM_Tap(benchmark::State& state) {
    Viewer& v = viewer();
    std::vector<double> times;
    std::size_t next = 0;
    for (auto _ : state) {
        const glm::vec2 p = v.hits[next++ % v.hits.size()];
        const auto start = Clock::now();
        auto hit = PartLocator::hitAt(*v.camera, p);
        if (hit) v.click->setParents(hit->object->transform());
        times.push_back(Timings::ms(Clock::now() - start));
        benchmark::DoNotOptimize(hit);
    }
    state.counters["highlighted"] = static_cast<double>(v.click->highlightedParts.size());
    Timings::report(state, std::move(times));
}

// Selects the module that holds the part, as a tap would.
void select(Viewer& v, const char* part) { v.click->setParents(PartLocator::find(part)->transform()); }

// Times an operation that stores a memento, with the frame in which its result stands (and the
// replaced model goes); undone, untimed, before the next round.
template <class Prepare, class Operation>
void timeUndoable(benchmark::State& state, Viewer& v, Prepare prepare, Operation operation) {
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        prepare();
        state.ResumeTiming();
        const auto start = Clock::now();
        operation();
        v.engine->runFrame();
        times.push_back(Timings::ms(Clock::now() - start));
        state.PauseTiming();
        RuntimeController::RC->UndoMemento();
        v.engine->runFrame();
        state.ResumeTiming();
    }
    Timings::report(state, std::move(times));
}

// Isolate a 2,000-part module: the memento, the reload, and the frame in which the old model goes.
void BM_Isolate2000Parts(benchmark::State& state) {
    Viewer& v = viewer();
    timeUndoable(state, v, [&] { select(v, "GP-010001 Part"); }, [&] { v.click->hideParts(false); });
}

// Hide a 2,000-part module: the copy of the whole model for the memento, and its frame.
void BM_Hide2000Parts(benchmark::State& state) {
    Viewer& v = viewer();
    timeUndoable(state, v, [&] { select(v, "GP-010001 Part"); }, [&] { v.click->hideThisPart(); });
}

// The exact lookup of the part that comes last in tree order (the whole model is walked).
void BM_ExactSearchLookup(benchmark::State& state) {
    viewer();
    for (auto _ : state) benchmark::DoNotOptimize(PartLocator::find("GP-020000 Part"));
}

// A search result shown alone: lookup, the holder's memento and reload, and its frame.
void BM_ExactSearchShown(benchmark::State& state) {
    Viewer& v = viewer();
    timeUndoable(state, v, [] {}, [&] { v.click->setParentsSearch(*PartLocator::find("GA-1000 Assembly")); });
}

// The suggestions for one key press (the index of 20,000+ names is built once per model).
void BM_SuggestionQuery(benchmark::State& state) {
    viewer();
    PartNameIndex index;
    index.rebuild(*PartLocator::displayedModel());
    const char* typed[] = {"g", "gp-01", "9 part", "assembly", "0199"};
    std::size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(index.suggest(typed[k++ % 5]));
    state.counters["names"] = static_cast<double>(index.size());
}

void BM_SuggestionIndexBuild(benchmark::State& state) {
    viewer();
    PartNameIndex index;
    for (auto _ : state) index.rebuild(*PartLocator::displayedModel());
}

BENCHMARK(BM_Tap)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Isolate2000Parts)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Hide2000Parts)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExactSearchLookup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExactSearchShown)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SuggestionQuery)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SuggestionIndexBuild)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
