// The viewer's tools on the 20,000-part model: one snap query of measuring (the ray, the hit
// triangle's corners and edges on the screen), headless; and a frame while the explode slider
// is dragged beside a still frame, drawn through SDL's offscreen driver (Mesa's software GL
// here) and read back before the clock stops.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/core/SaveData.h"
#include "app/main/AppComponents.h"
#include "app/viewer/PartLocator.h"
#include "app/viewer/tools/ExplodeTool.h"
#include "app/viewer/tools/MeasureTool.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/automation/ModuleSet.h"
#include "engine/core/Bounds.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "tools/modelgen/ModelGenerator.h"

using engine::GameObject;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kParts = 20000;

std::unique_ptr<engine::ModelBundle> model(long long triangles) {
    tools::ModelGenerator::Settings settings;
    settings.parts = kParts;
    settings.triangles = triangles;
    settings.partsPerAssembly = 10;
    settings.assembliesPerModule = 200;
    engine::ModelBundle::LoadError error;
    auto bundle = engine::ModelBundle::loadFromMemory(tools::ModelGenerator::generate(settings), error);
    if (!bundle) throw std::runtime_error(error.text);
    return bundle;
}

// The model placed with a camera looking at all of it from the viewer's usual distance.
GameObject& place(engine::ModelBundle& bundle, engine::Camera*& camera, engine::Bounds& box) {
    GameObject& placed = GameObject::instantiate(bundle.mainObject());
    placed.setTag("machine");
    bundle.unload();
    for (auto* r : placed.getComponentsInChildren<engine::MeshRenderer>()) box.encapsulate(r->bounds());
    GameObject& eye = GameObject::create("Main Camera");
    camera = &eye.addComponent<engine::Camera>();
    camera->fieldOfView = 45.0f;
    camera->farClipPlane = glm::length(box.size()) * 4.0f;
    eye.transform().setPosition(box.center() + glm::vec3(0.0f, 0.3f, -1.3f) * glm::length(box.size()));
    eye.transform().lookAt(box.center(), glm::vec3(0, 1, 0));
    return placed;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void report(benchmark::State& state, std::vector<double> times) {
    if (times.empty()) return;
    std::sort(times.begin(), times.end());
    state.counters["median_ms"] = times[times.size() / 2];
    state.counters["worst_ms"] = times.back();
}

void BM_SnapQuery(benchmark::State& state) {
    engine::Log::setEcho(false);
    engine::Log::setHistoryLimit(0);
    engine::PlatformOptions po;
    po.dataFolder = std::filesystem::temp_directory_path() / "partsview-tools-bench";
    po.useSystemKeyStore = false;
    engine::HeadlessPlatform platform(po);
    std::unique_ptr<engine::ModuleSet> modules;  // outlives the engine: scene teardown reaches it
    engine::EngineOptions eo;
    eo.fixedClock = true;
    engine::Engine eng(platform, eo);
    engine::ModuleSet::Options options;
    options.physics = true;
    modules = std::make_unique<engine::ModuleSet>(eng, platform, options);
    engine::Resources::setRoot(PARTSVIEW_SOURCE_DIR "/assets");
    registerAppComponents();
    auto bundle = model(2000000);
    engine::Camera* camera = nullptr;
    engine::Bounds box;
    GameObject& placed = place(*bundle, camera, box);
    for (auto* r : placed.getComponentsInChildren<engine::MeshRenderer>())
        r->gameObject().addComponent<engine::MeshCollider>();
    eng.runFrame();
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
        const auto start = Clock::now();
        auto point = MeasureTool::pointAt(*camera, p);
        times.push_back(ms(Clock::now() - start));
        if (point && point->snap != MeasureTool::Snap::Surface) ++snapped;
        benchmark::DoNotOptimize(point);
    }
    state.counters["snapped"] = static_cast<double>(snapped);
    report(state, std::move(times));
}

engine::SdlPlatform& offscreen() {
    static engine::SdlPlatform* p = [] {
        engine::SdlPlatformOptions o;
        o.offscreen = true;
        o.width = 960;
        o.height = 540;
        o.base.dataFolder = std::filesystem::temp_directory_path() / "pv-tools-bench";
        o.base.useSystemKeyStore = false;
        return new engine::SdlPlatform(o);
    }();
    return *p;
}

// A drawn frame of the model: still (Arg 0), or with the explode amount moving as a drag moves
// the slider, a step of 1% a frame between 20% and 80% (Arg 1).
void BM_ExplodeFrame(benchmark::State& state) {
    const bool dragging = state.range(0) != 0;
    engine::Log::setEcho(false);
    engine::Log::setHistoryLimit(0);
    engine::EngineOptions eo;
    eo.fixedClock = true;
    std::unique_ptr<engine::ModuleSet> modules;  // outlives the engine: scene teardown reaches it
    engine::Engine eng(offscreen(), eo);
    engine::ModuleSet::Options options;
    options.render = true;
    modules = std::make_unique<engine::ModuleSet>(eng, offscreen(), options);
    engine::RenderModule& render = *modules->render();
    registerAppComponents();
    auto bundle = model(200000);
    engine::Camera* camera = nullptr;
    engine::Bounds box;
    place(*bundle, camera, box);
    GameObject::create("Light").addComponent<engine::Light>();
    ExplodeTool& explode = camera->gameObject().addComponent<ExplodeTool>();
    explode.setAmount(0.2f, false);
    for (int warmUp = 0; warmUp < 3; ++warmUp) eng.runFrame();
    std::vector<std::uint8_t> pixels;
    glm::ivec2 size;
    int step = 0;
    for (auto _ : state) {
        if (dragging) explode.setAmount(0.2f + 0.01f * static_cast<float>(step++ % 60), false);
        eng.runFrame();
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
