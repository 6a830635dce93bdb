// The viewer's assembly tree on the 20,000-part model: opening the panel (reading the displayed
// model's hierarchy and building the rows that fit) and opening a group of 2,000 parts. Both
// should stay well under 50 ms, the budget for a step that feels immediate.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

#include <nlohmann/json.hpp>

#include "app/main/AppComponents.h"
#include "app/viewer/TreePanel.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "tools/modelgen/ModelGenerator.h"

using engine::GameObject;

namespace {

// The source directory is joined on as a string literal when compiling, so the program reads its
// assets from the source tree and cannot run without it.
const std::filesystem::path kAssets = PARTSVIEW_SOURCE_DIR "/assets";

// The viewer scene's own tree panel, alone on a canvas, beside two copies of the model.
struct Bench {
    // Members are destroyed in reverse order, so the engine, which is built on a reference to the
    // platform, goes before it. Keep the platform declared first.
    std::unique_ptr<engine::HeadlessPlatform> platform;
    std::unique_ptr<engine::Engine> engine;
    TreePanel* panel = nullptr;
    GameObject* models[2] = {nullptr, nullptr};
    // Index in models of the active copy; bench() deactivates models[1] to match the starting 0.
    int shown = 0;

    // Puts the other copy on screen, so that the next opening reads a model it has not seen.
    void swapModel() {
        models[shown]->setActive(false);
        shown = 1 - shown;
        models[shown]->setActive(true);
    }
};

// Looks only at the direct children of objects named Canvas and returns a copy, since the parsed
// scene ends with the call. A missing or malformed scene file makes the parser throw.
nlohmann::json treePanelOfTheViewerScene() {
    std::ifstream in(kAssets / "scenes" / "RuntimeViewer.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    for (const auto& o : scene["objects"])
        if (o.value("name", "") == "Canvas")
            for (const auto& c : o["children"])
                if (c.value("name", "") == "TreePanel") return c;
    throw std::runtime_error("the viewer scene has no TreePanel");
}

// Built on the first call and kept in a static, because the benchmark library may call each
// function several times with growing iteration counts and the large model should be made once.
// Both benchmarks therefore share one panel and whatever state the other left in it.
Bench& bench() {
    static std::unique_ptr<Bench> b;
    if (b) return *b;
    b = std::make_unique<Bench>();
    engine::Log::setEcho(false);
    engine::Log::setHistoryLimit(0);
    const auto scenes = std::filesystem::temp_directory_path() / "partsview-tree-bench";
    std::filesystem::create_directories(scenes);
    nlohmann::json canvas = {{"name", "Canvas"},
                             {"components", {{{"type", "Canvas"}}, {{"type", "RectTransform"}}}},
                             {"children", {treePanelOfTheViewerScene()}}};
    std::ofstream(scenes / "TreeBench.json") << nlohmann::json{{"objects", {canvas}}}.dump();

    engine::PlatformOptions po;
    po.dataFolder = scenes / "data";
    po.useSystemKeyStore = false;
    b->platform = std::make_unique<engine::HeadlessPlatform>(po);
    b->platform->setOrientation(engine::Orientation::Landscape);  // as the viewer turns the screen
    engine::EngineOptions eo;
    eo.fixedClock = true;
    eo.scenesFolder = scenes;
    b->engine = std::make_unique<engine::Engine>(*b->platform, eo);
    engine::Resources::setRoot(kAssets);
    // The panel's JSON becomes components while the scene loads, so the app's types must be
    // registered by then.
    registerAppComponents();
    b->engine->loadScene("TreeBench");
    b->engine->runFrame();

    tools::ModelGenerator::Settings big;
    big.parts = 20000;
    big.triangles = 200000;
    // BM_ExpandGroupOf2000 searches for a node with exactly this many children, so the two numbers
    // must change together.
    big.partsPerAssembly = 2000;
    engine::ModelBundle::LoadError error;
    auto bundle = engine::ModelBundle::loadFromMemory(tools::ModelGenerator::generate(big), error);
    if (!bundle) throw std::runtime_error(error.text);
    for (auto& model : b->models) {
        // Copies the model itself, the bundle's only child, not the main object around it. The
        // copies share meshes and materials, so the bundle can be unloaded below.
        model = &GameObject::instantiate(bundle->mainObject().child(0));
        model->setTag("machine");
    }
    bundle->unload();
    b->models[1]->setActive(false);
    b->panel = GameObject::find("TreePanel")->getComponent<TreePanel>();
    // Run before any timing, so that the first frames' work with the new objects is not charged to
    // an opening.
    for (int i = 0; i < 2; ++i) b->engine->runFrame();
    return *b;
}

// Only open() is timed. Closing and swapping happen with the clock stopped, and the swap must come
// before the next opening or that one would meet the same model again.
void BM_OpenTreePanel(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        b.panel->open();
        state.PauseTiming();
        b.panel->close();
        b.swapModel();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(b.panel->tree().nodes().size());
    state.counters["rows_built"] = static_cast<double>(GameObject::find("TreePanel/TreeList/Content")->childCount());
}

void BM_ExpandGroupOf2000(benchmark::State& state) {
    Bench& b = bench();
    b.panel->open();
    const AssemblyTree& tree = b.panel->tree();
    int assembly = -1;
    // The second condition ends the search at the first match.
    for (int i = 0; i < static_cast<int>(tree.nodes().size()) && assembly < 0; ++i)
        if (tree.node(i).children.size() == 2000) assembly = i;
    if (assembly < 0) throw std::runtime_error("no group of 2,000 parts");
    // Opens the collapsed groups above the chosen one. Groups already open are skipped because a
    // toggle would close them, and the walk stops before node 0.
    for (int p = tree.node(assembly).parent; p > 0; p = tree.node(p).parent)
        if (!tree.node(p).expanded) b.panel->toggleExpanded(p);
    b.panel->scrollTo(assembly);
    for (auto _ : state) {
        // Relies on the group being collapsed here; the second toggle restores that for the next
        // iteration and for later calls.
        b.panel->toggleExpanded(assembly);  // open
        state.PauseTiming();
        b.panel->toggleExpanded(assembly);  // closed again
        state.ResumeTiming();
    }
    state.counters["children"] = static_cast<double>(tree.node(assembly).children.size());
}

// Real time makes the library go by wall clock instead of the thread's CPU time.
BENCHMARK(BM_OpenTreePanel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExpandGroupOf2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
