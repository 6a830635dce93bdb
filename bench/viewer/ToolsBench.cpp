// The viewer's tools on the 20,000-part model: one snap query of measuring (the ray, the hit
// triangle's corners and edges on the screen), headless; and a frame while the explode slider
// is dragged beside a still frame, drawn through SDL's offscreen driver (Mesa's software GL
// here) and read back before the clock stops.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "app/viewer/PartLocator.h"
#include "app/viewer/tools/ExplodeTool.h"
#include "app/viewer/tools/MeasureTool.h"
#include "bench/support/BenchEngine.h"
#include "bench/support/Timings.h"
#include "bench/support/ViewerBenchWorld.h"
#include "engine/core/Bounds.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"

using engine::GameObject;

namespace {

constexpr int kParts = 20000;

// The model placed, tagged as the viewer tags the one it shows, the world's camera looking at
// all of it from the viewer's usual distance.
GameObject& place(ViewerBenchWorld& world, long long triangles) {
    GameObject& placed = ViewerBenchWorld::placeGenerated(kParts, triangles);
    placed.setTag("machine");
    engine::Bounds box;
    for (auto* r : placed.getComponentsInChildren<engine::MeshRenderer>()) box.encapsulate(r->bounds());
    BenchEngine::view(world.camera(), box, glm::vec3(0.0f, 0.3f, -1.3f));
    return placed;
}

void BM_SnapQuery(benchmark::State& state) {
    engine::ModuleSet::Options options;
    options.physics = true;
    ViewerBenchWorld world("partsview-tools-bench", options);
    engine::Camera* camera = &world.camera();
    GameObject& placed = place(world, 2000000);
    for (auto* r : placed.getComponentsInChildren<engine::MeshRenderer>())
        r->gameObject().addComponent<engine::MeshCollider>();
    world.engine().runFrame();
    engine::Physics::prepare();
    const glm::vec2 screen = engine::Camera::screenSize();
    std::vector<glm::vec2> hits;
    for (int i = 1; i < 40; ++i)
        for (int j = 1; j < 40; ++j) {
            const glm::vec2 p(screen.x * static_cast<float>(i) / 40.0f, screen.y * static_cast<float>(j) / 40.0f);
            if (PartLocator::hitAt(*camera, p)) hits.push_back(p);
        }
    if (hits.empty()) {
        state.SkipWithError("the model shows nowhere");
        return;
    }
    std::vector<double> times;
    std::size_t next = 0, snapped = 0;
    for (auto _ : state) {
        const glm::vec2 p = hits[next++ % hits.size()];
        const auto start = Timings::Clock::now();
        auto point = MeasureTool::pointAt(*camera, p);
        times.push_back(Timings::ms(Timings::Clock::now() - start));
        if (point && point->snap != MeasureTool::Snap::Surface) ++snapped;
        benchmark::DoNotOptimize(point);
    }
    state.counters["snapped"] = static_cast<double>(snapped);
    Timings::report(state, std::move(times));
}

// A drawn frame of the model: still (Arg 0), or with the explode amount moving as a drag moves
// the slider, a step of 1% a frame between 20% and 80% (Arg 1).
void BM_ExplodeFrame(benchmark::State& state) {
    const bool dragging = state.range(0) != 0;
    engine::ModuleSet::Options options;
    options.render = true;
    ViewerBenchWorld world(BenchEngine::offscreen(), options);
    engine::RenderModule& render = *world.modules().render();
    engine::Camera* camera = &world.camera();
    place(world, 200000);
    GameObject::create("Light").addComponent<engine::Light>();
    ExplodeTool& explode = camera->gameObject().addComponent<ExplodeTool>();
    explode.setAmount(0.2f, false);
    for (int warmUp = 0; warmUp < 3; ++warmUp) world.engine().runFrame();
    std::vector<std::uint8_t> pixels;
    glm::ivec2 size;
    int step = 0;
    for (auto _ : state) {
        if (dragging) explode.setAmount(0.2f + 0.01f * static_cast<float>(step++ % 60), false);
        world.engine().runFrame();
        render.readPixels(pixels, size);
    }
    state.counters["groups"] = static_cast<double>(explode.groups().size());
    state.counters["drawCalls"] = static_cast<double>(render.gl() ? render.gl()->drawCalls() : 0);
}

}  // namespace

BENCHMARK(BM_SnapQuery)->Iterations(500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExplodeFrame)
    ->Arg(0)
    ->Arg(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

BENCHMARK_MAIN();
