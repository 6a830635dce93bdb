// Opening a large machine: from the tap that enters the viewer to the first frame with the model
// framed (download from the reference back end over TLS on 127.0.0.1, reading, objects,
// colliders, first snapshot), beside its anchor: a plain libcurl download of the same bytes
// plus tinygltf's bare parse of them (and cgltf's unpacked parse, where its header is kept).
// The opening also reports its longest frame, the one the user would see freeze, and how long
// after framing the picking world stands (tap_ready_ms), before its first tap. The app runs
// on the headless platform (no drawing), so the figures are the loading's own, not Mesa's
// software rasteriser's.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <tiny_gltf.h>
#if PV_HAVE_CGLTF_ANCHOR
#include "CgltfAnchor.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include "OpeningReporter.h"
#include "app/core/AppConfig.h"
#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "app/machines/KeptBundles.h"
#include "app/machines/Machine.h"
#include "app/main/AppComponents.h"
#include "app/viewer/AssetBundleController.h"
#include "app/viewer/PartLocator.h"
#include "app/viewer/RuntimeController.h"
#include "engine/assets/bundle/BundleOpener.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/automation/ModuleSet.h"
#include "engine/core/BackgroundJob.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/Camera.h"
#include "engine/ui/UiModule.h"
#include "bench/support/ProcessMemory.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestEngine.h"
#include "tools/modelgen/ModelGenerator.h"

using Clock = std::chrono::steady_clock;
using engine::GameObject;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The reference back end serving the generated bundle, and the app beside it.
struct World {
    testing_support::ServerProcess server;
    std::string url;
    std::unique_ptr<engine::ModuleSet> modules;  // outlives the engine: scene teardown reaches it
    std::unique_ptr<testing_support::TestEngine> t;
    std::shared_ptr<MachineList::Machine> machine;

    World() {
        engine::Log::setEcho(false);
        engine::Log::setHistoryLimit(2000);  // enough to see a failure, little to search
        std::filesystem::create_directories(server.bundles() / "bench");
        const auto served = server.bundles() / "bench" / "Gen2M.glb";
        if (const char* given = std::getenv("PV_OPENING_BENCH_FILE")) {
            // A model made before (tools/modelgen) in place of the generated one: a hard link where
            // it can be (the back end serves no symbolic link), else a copy.
            std::error_code linkError;
            std::filesystem::create_hard_link(given, served, linkError);
            if (linkError) std::filesystem::copy_file(given, served);
        } else {
            const auto bytes = tools::ModelGenerator::generate({.parts = 20000, .triangles = 2000000});
            std::ofstream(served, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        url = server.origin() + "/bundles/bench/Gen2M.glb";

        t = std::make_unique<testing_support::TestEngine>(std::filesystem::path(PARTSVIEW_SOURCE_DIR "/assets/scenes"));
        registerAppComponents();
        engine::Resources::setRoot(PARTSVIEW_SOURCE_DIR "/assets");
        engine::BundleCache::setSharedFolder(t->dataFolder() / "bundle-cache");
        AppConfig::current().caFile = server.caFile().string();
        engine::ModuleSet::Options options = engine::ModuleSet::all();
        options.caFile = server.caFile().string();
        modules = std::make_unique<engine::ModuleSet>(t->engine(), t->platform(), options);
        t->engine().loadScene("Login");
        t->frames(2);
        machine = std::make_shared<MachineList::Machine>(9, url, "Gen2M", 2);
    }
};

World& world() {
    static World* w = new World();  // left to the process's end: the back end stops with it
    return *w;
}

std::size_t toVector(char* data, std::size_t size, std::size_t count, void* out) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(out);
    bytes->insert(bytes->end(), reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + size * count);
    return size * count;
}

// The anchor: curl's own download of the bundle, then tinygltf's parse of the bytes, and
// (where its header is kept) cgltf's parse with every accessor unpacked, timed apart.
void BM_Anchor(benchmark::State& state) {
    World& w = world();
    double download = 0.0, parse = 0.0, cgltf = 0.0;
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        const auto start = Clock::now();
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, w.url.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, w.server.caFile().c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &toVector);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &bytes);
        const CURLcode code = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (code != CURLE_OK) {
            state.SkipWithError(curl_easy_strerror(code));
            return;
        }
        const auto downloaded = Clock::now();
        tinygltf::Model model;
        tinygltf::TinyGLTF gltf;
        std::string err, warn;
        if (!gltf.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()))) {
            state.SkipWithError(err.c_str());
            return;
        }
        download += ms(downloaded - start);
        parse += ms(Clock::now() - downloaded);
        benchmark::DoNotOptimize(model);
#if PV_HAVE_CGLTF_ANCHOR
        const auto cgltfStart = Clock::now();
        if (CgltfAnchor::parseAndUnpack(bytes) < 0) {
            state.SkipWithError("cgltf refused the bundle");
            return;
        }
        cgltf += ms(Clock::now() - cgltfStart);
#endif
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["download_ms"] = download / n;
    state.counters["parse_ms"] = parse / n;
    state.counters["cgltf_ms"] = cgltf / n;
}

// Main-thread CPU time: beside the wall time of a frame, it tells the frame's own work from
// the time the thread waited for a core on a busy machine.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The app: the viewer scene from its first frame to the first frame with the model framed.
// Paced: frames start at most 60 times a second, as on a display (the workers then get the
// cores the frame loop leaves, and every slice costs a frame); unpaced, frames follow each other
// at once. PV_OPENING_TRACE=1 prints every frame over 15 ms with the log lines before it.
void opening(benchmark::State& state, bool paced) {
    World& w = world();
    const bool trace = std::getenv("PV_OPENING_TRACE") != nullptr;
    double longest = 0.0, longestCpu = 0.0, longestLoading = 0.0;
    int frames = 0;
    // Where the time goes, from the opener's stages: when the bytes are in (reading starts), when
    // the model's objects are placed (read and made), when its colliders stand (opened), when
    // the viewer's first frame starts; summed over the iterations.
    double toDownloaded = 0.0, toPlaced = 0.0, toOpened = 0.0, toViewer = 0.0;
    // The first tap after framing (a ray through the screen's centre, as a tap casts it), and the
    // resident size above the login scene's: its peak while opening, and once the model stands
    // (headless: no GPU buffers). The longest first tap, the largest sizes over the iterations.
    double firstTap = 0.0, peak = 0.0, steady = 0.0;
    double catchUp = 0.0;  // from framed to the picking world up to date, the longest
    int catchUpFrames = 0;
    for (auto _ : state) {
        engine::Log::clearHistory();
        const double before = ProcessMemory::statusBytes("VmRSS");
        ProcessMemory::resetPeak();
        GlobalControl::GC->setSelectedMachine(w.machine);
        ScenesManager::SM->changeToScene(Scenes::RuntimeViewer);
        bool framed = false;
        frames = 0;
        const auto opened = Clock::now();
        while (!framed && Clock::now() < opened + std::chrono::seconds(600)) {
            framed = RuntimeController::RC && RuntimeController::RC->Mementos.size() == 1;
            const auto start = Clock::now();
            const double cpu = threadCpuMs();
            const bool viewerStarted = RuntimeController::RC != nullptr;
            w.t->frames(1);  // once framed, the frame that shows it
            if (!viewerStarted && RuntimeController::RC) toViewer += ms(start - opened);
            // Before the viewer's own first frame (its snapshot and copy of the model, made by the viewer controller).
            if (!RuntimeController::RC) longestLoading = std::max(longestLoading, ms(Clock::now() - start));
            const double wall = ms(Clock::now() - start);
            longest = std::max(longest, wall);
            longestCpu = std::max(longestCpu, threadCpuMs() - cpu);
            ++frames;
            if (trace && wall > 15.0) {
                timespec mono{};
                clock_gettime(CLOCK_MONOTONIC, &mono);
                std::fprintf(stderr, "frame %.1f ms (cpu %.1f) at %.1f ms, ended %ld.%09ld\n", wall, threadCpuMs() - cpu,
                             ms(Clock::now() - opened), static_cast<long>(mono.tv_sec), static_cast<long>(mono.tv_nsec));
                const auto h = engine::Log::history();
                for (std::size_t k = h.size() > 3 ? h.size() - 3 : 0; k < h.size(); ++k) std::fprintf(stderr, "   %s\n", h[k].c_str());
            }
            if (engine::Log::contains("[GetAssetBundle]")) {
                state.SkipWithError("the model did not open");
                return;
            }
            if (paced) std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
        }
        if (!framed) {
            state.SkipWithError("the model was not framed within 600 s");
            return;
        }
        const engine::BundleOpener* opener = nullptr;
        if (GameObject* downloader = GameObject::find("Downloader"))
            if (auto* controller = downloader->getComponent<AssetBundleController>()) opener = controller->opener();
        const auto read = opener ? opener->reachedAt(engine::OpenStage::Read) : std::nullopt;
        const auto placed = opener ? opener->reachedAt(engine::OpenStage::Place) : std::nullopt;
        const auto standing = opener ? opener->reachedAt(engine::OpenStage::Opened) : std::nullopt;
        if (!read || !placed || !standing) {
            state.SkipWithError("the opening did not pass every stage");
            return;
        }
        // The picking world catches up over the frames after the fit (PhysicsModule::prepareAhead):
        // the first tap is a person's, a moment after the model shows. Those frames count too.
        state.PauseTiming();  // the opening ends at the frame that shows the model framed
        const auto framedAt = Clock::now();
        for (auto* physics = engine::PhysicsModule::current(); physics && physics->preparingAhead() &&
                                                               Clock::now() < framedAt + std::chrono::seconds(60);) {
            const auto start = Clock::now();
            const double cpu = threadCpuMs();
            w.t->frames(1);
            longest = std::max(longest, ms(Clock::now() - start));
            longestCpu = std::max(longestCpu, threadCpuMs() - cpu);
            ++catchUpFrames;
        }
        catchUp = std::max(catchUp, ms(Clock::now() - framedAt));
        if (engine::Camera* camera = engine::Camera::main()) {
            const auto tapStart = Clock::now();
            benchmark::DoNotOptimize(PartLocator::hitAt(*camera, engine::Camera::screenSize() * 0.5f));
            firstTap = std::max(firstTap, ms(Clock::now() - tapStart));
        }
        state.ResumeTiming();
        peak = std::max(peak, ProcessMemory::statusBytes("VmHWM") - before);
        steady = std::max(steady, ProcessMemory::statusBytes("VmRSS") - before);
        toDownloaded += ms(*read - opened);
        toPlaced += ms(*placed - opened);
        toOpened += ms(*standing - opened);
        state.PauseTiming();
        // The next opening downloads again.
        ScenesManager::SM->changeToScene(Scenes::Login);
        w.t->frames(3);
        while (engine::BackgroundJobs::running() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        KeptBundles::remove(*w.machine);
        state.ResumeTiming();
    }
    const auto n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["downloaded_at_ms"] = toDownloaded / n;
    state.counters["placed_at_ms"] = toPlaced / n;
    state.counters["opened_at_ms"] = toOpened / n;
    state.counters["viewer_at_ms"] = toViewer / n;
    state.counters["longest_frame_ms"] = longest;
    state.counters["longest_loading_frame_ms"] = longestLoading;
    state.counters["longest_frame_cpu_ms"] = longestCpu;
    state.counters["frames"] = frames;
    state.counters["first_tap_ms"] = firstTap;
    state.counters["tap_ready_ms"] = catchUp;
    state.counters["tap_ready_frames"] = static_cast<double>(catchUpFrames) / n;
    state.counters["peak_MiB"] = peak / (1024.0 * 1024.0);
    state.counters["framed_MiB"] = steady / (1024.0 * 1024.0);
}

void BM_Opening(benchmark::State& state) { opening(state, false); }
void BM_OpeningAt60Hz(benchmark::State& state) { opening(state, true); }

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // PV_OPENING_BENCH_ITERATIONS: fewer runs for a model that takes many seconds to open.
    const char* runs = std::getenv("PV_OPENING_BENCH_ITERATIONS");
    const benchmark::IterationCount n = runs ? std::max(1, std::atoi(runs)) : 5;
    benchmark::RegisterBenchmark("BM_Anchor/Gen2M", BM_Anchor)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(n);
    benchmark::RegisterBenchmark("BM_Opening/Gen2M", BM_Opening)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(n);
    benchmark::RegisterBenchmark("BM_OpeningAt60Hz/Gen2M", BM_OpeningAt60Hz)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(n);
    benchmark::Initialize(&argc, argv);
    OpeningReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
