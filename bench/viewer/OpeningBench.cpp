// Opening a large machine: from the tap that enters the viewer to the first frame with the model
// framed (download from the reference back end over TLS on 127.0.0.1, reading, objects,
// colliders, first snapshot), beside its anchor: a plain libcurl download of the same bytes
// plus tinygltf's bare parse of them. The opening also reports its longest frame, the one the
// user would see freeze. The app runs on the headless platform (no drawing), so the figures are
// the loading's own, not Mesa's software rasteriser's.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <tiny_gltf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "OpeningReporter.h"
#include "app/core/AppConfig.h"
#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "app/machines/KeptBundles.h"
#include "app/machines/Machine.h"
#include "app/main/AppComponents.h"
#include "app/viewer/RuntimeController.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/net/NetModule.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/ui/UiModule.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestEngine.h"
#include "tools/modelgen/ModelGenerator.h"

using Clock = std::chrono::steady_clock;

namespace {

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The reference back end serving the generated bundle, and the app beside it.
struct World {
    testing_support::ServerProcess server;
    std::string url;
    std::unique_ptr<testing_support::TestEngine> t;
    std::unique_ptr<engine::UiModule> ui;
    std::unique_ptr<engine::NetModule> net;
    std::unique_ptr<engine::PhysicsModule> physics;
    std::shared_ptr<MachineList::Machine> machine;

    World() {
        engine::Log::setEcho(false);
        engine::Log::setHistoryLimit(2000);  // enough to see a failure, little to search
        const auto bytes = tools::ModelGenerator::generate({.parts = 20000, .triangles = 2000000});
        std::filesystem::create_directories(server.bundles() / "bench");
        std::ofstream(server.bundles() / "bench" / "Gen2M.glb", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        url = server.origin() + "/bundles/bench/Gen2M.glb";

        t = std::make_unique<testing_support::TestEngine>(std::filesystem::path(PARTSVIEW_SOURCE_DIR "/assets/scenes"));
        registerAppComponents();
        engine::Resources::setRoot(PARTSVIEW_SOURCE_DIR "/assets");
        engine::BundleCache::setSharedFolder(t->dataFolder() / "bundle-cache");
        ui = std::make_unique<engine::UiModule>(t->platform());
        t->engine().addModule(*ui);
        AppConfig::current().caFile = server.caFile().string();
        net = std::make_unique<engine::NetModule>(server.caFile().string());
        t->engine().addModule(*net);
        physics = std::make_unique<engine::PhysicsModule>();
        t->engine().addModule(*physics);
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

// The anchor: curl's own download of the bundle, then tinygltf's parse of the bytes.
void BM_Anchor(benchmark::State& state) {
    World& w = world();
    double download = 0.0, parse = 0.0;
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
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["download_ms"] = download / n;
    state.counters["parse_ms"] = parse / n;
}

// The app: the viewer scene from its first frame to the first frame with the model framed.
void BM_Opening(benchmark::State& state) {
    World& w = world();
    double longest = 0.0;
    int frames = 0;
    for (auto _ : state) {
        engine::Log::clearHistory();
        static int sink = -1;
        static Clock::time_point t0;
        t0 = Clock::now();
        if (sink < 0 && std::getenv("PV_OPENING_TRACE"))
            sink = engine::Log::addSink([](std::string_view line) {
                if (line.rfind("TRACE", 0) == 0 || line.rfind("[RuntimeController]", 0) == 0 || line.rfind("[AssetBundleController]", 0) == 0)
                    std::fprintf(stderr, "%8.1f %.*s\n", ms(Clock::now() - t0), static_cast<int>(line.size()), line.data());
            });
        GlobalControl::GC->setSelectedMachine(w.machine);
        ScenesManager::SM->changeToScene(Scenes::RuntimeViewer);
        bool framed = false;
        frames = 0;
        const auto opened = Clock::now();
        const auto giveUp = Clock::now() + std::chrono::seconds(60);
        while (!framed && Clock::now() < giveUp) {
            framed = RuntimeController::RC && RuntimeController::RC->Mementos.size() == 1;
            const auto start = Clock::now();
            w.t->frames(1);  // once framed, the frame that shows it
            longest = std::max(longest, ms(Clock::now() - start));
            if (std::getenv("PV_OPENING_TRACE") && ms(Clock::now() - start) > 15.0) {
                std::fprintf(stderr, "frame %.1f ms at %.1f ms\n", ms(Clock::now() - start), ms(Clock::now() - opened));
                const auto h = engine::Log::history();
                for (std::size_t k = h.size() > 3 ? h.size() - 3 : 0; k < h.size(); ++k) std::fprintf(stderr, "   %s\n", h[k].c_str());
            }
            ++frames;
            if (engine::Log::contains("[GetAssetBundle]")) {
                state.SkipWithError("the model did not open");
                return;
            }
        }
        if (!framed) {
            for (const auto& line : engine::Log::history()) std::fprintf(stderr, "%s\n", line.c_str());
            state.SkipWithError("the model was not framed");
            return;
        }
        state.PauseTiming();
        // The next opening downloads again, and starts from the machine list's scene as a tap does.
        ScenesManager::SM->changeToScene(Scenes::Login);
        w.t->frames(3);
        KeptBundles::remove(*w.machine);
        state.ResumeTiming();
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["frames"] = frames;
}

}  // namespace

int main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::RegisterBenchmark("BM_Anchor/Gen2M", BM_Anchor)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    benchmark::RegisterBenchmark("BM_Opening/Gen2M", BM_Opening)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
    benchmark::Initialize(&argc, argv);
    OpeningReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
