// What a large machine costs in memory: the 20,000-part generated model (tools/modelgen) opened
// as the viewer opens one, through the real bundle loader, placed in the scene, drawn (meshes
// uploaded, still parts batched) and made pickable (a collider per part, every hierarchy built
// by a first ray cast). Reported beside the bytes of the model's own vertex and index data:
//   emptyMiB    resident size of the empty viewer (engine, offscreen GL, physics, one frame)
//   loadPeak    the loader's peak (VmHWM while the bundle is read and placed) above the empty viewer
//   placed, drawn  resident size once the model is placed with its colliders, and once drawn
//   steady      resident size with the model open, after it was drawn and picked, above the empty viewer
//   *HeapMiB    the same moments in bytes in use through malloc: the freed blocks a heap keeps
//               resident are not in them, nor what Mesa maps itself
// On Mesa's llvmpipe the GPU's buffers live in this process, so they count as resident here.
// The model is made and measured in a child process first, so none of that shows in the figures.
// One iteration: the figures belong to the process, a second run would start from a warm heap.
// PV_MEMORY_BENCH_FILE=FILE measures a model made before (tools/modelgen) in place of the
// generated one, e.g. 200,000 or 1,000,000 parts; the arguments then only choose the view.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/BenchEngine.h"
#include "bench/support/ProcessMemory.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/assets/gltf/GltfLoader.h"
#include "engine/automation/ModuleSet.h"
#include "engine/core/Bounds.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Ray.h"
#include "engine/render/RenderModule.h"
#include "tools/modelgen/ModelGenerator.h"

using engine::GameObject;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

// Bytes in use through malloc (the rest of a heap's resident pages are freed blocks it keeps).
double heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Writes the model to `file` (unless `given`, a model made before, e.g. by tools/modelgen) and
// returns the bytes of its vertex attributes and indices as the loader holds them (32-bit floats
// and indices), all in a child process.
double makeModel(const std::filesystem::path& file, int parts, long long triangles, bool given) {
    int fds[2];
    if (pipe(fds) != 0) return 0.0;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (!given) {
            const auto bytes = tools::ModelGenerator::generate({.parts = parts, .triangles = triangles});
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        double total = 0.0;
        const auto loaded = engine::assets::GltfLoader::loadFromFile(file);
        if (loaded.ok())
            for (const auto& mesh : loaded.model->meshes)
                if (mesh) total += static_cast<double>(mesh->byteSize());
        const ssize_t written = write(fds[1], &total, sizeof total);
        _exit(written == sizeof total ? 0 : 1);
    }
    close(fds[1]);
    double total = 0.0;
    if (read(fds[0], &total, sizeof total) != sizeof total) total = 0.0;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return total;
}

void BM_MemoryOfOpenModel(benchmark::State& state) {
    engine::Log::setEcho(false);
    engine::Log::setHistoryLimit(0);
    // PV_MEMORY_BENCH_FILE: measure that model instead of the generated one (it is left in place).
    const char* given = std::getenv("PV_MEMORY_BENCH_FILE");
    const auto file =
        given ? std::filesystem::path(given) : std::filesystem::temp_directory_path() / "pv-memory-bench.glb";
    const double modelBytes = makeModel(file, static_cast<int>(state.range(0)), state.range(1), given != nullptr);
    if (modelBytes <= 0.0) {
        state.SkipWithError("the generated model could not be made or read");
        return;
    }
    engine::ModuleSet::Options options;
    options.physics = true;
    options.render = true;
    BenchEngine bench(BenchEngine::offscreen(), options);
    engine::Engine& eng = bench.engine();
    engine::PhysicsModule& physics = *bench.modules().physics();
    GameObject& camera = GameObject::create("Main Camera");
    auto& cam = camera.addComponent<engine::Camera>();
    GameObject::create("Light").addComponent<engine::Light>();
    for (int i = 0; i < 3; ++i) eng.runFrame();

    for (auto _ : state) {
        const double empty = ProcessMemory::statusBytes("VmRSS"), emptyHeap = heapBytes();
        ProcessMemory::resetPeak();
        engine::ModelBundle::LoadError error;
        auto bundle = engine::ModelBundle::loadFromFile(file, error);
        if (!bundle) {
            state.SkipWithError(error.text.c_str());
            return;
        }
        // Placed as the viewer's opening places it: the bundle's objects go into the scene, no copy.
        GameObject& model = bundle->placeInScene();
        bundle.reset();
        const double loadPeak = ProcessMemory::statusBytes("VmHWM");

        engine::Bounds box, firstPart;
        std::size_t parts = 0;
        for (auto* r : model.getComponentsInChildren<engine::MeshRenderer>()) {
            if (parts == 0) firstPart = r->bounds();
            box.encapsulate(r->bounds());
            r->gameObject().addComponent<engine::MeshCollider>();
            ++parts;
        }
        BenchEngine::view(cam, box, glm::vec3(0.0f, 0.0f, -1.3f));
        if (state.range(2) == 0) camera.transform().rotateAround(camera.transform().position(), glm::vec3(0, 1, 0), 180.0f);
        const double placed = ProcessMemory::statusBytes("VmRSS"), placedHeap = heapBytes();
        for (int i = 0; i < 3; ++i) eng.runFrame();
        const double drawn = ProcessMemory::statusBytes("VmRSS"), drawnHeap = heapBytes();
        // A tap on the first part: every hierarchy is built before the first ray is cast.
        const glm::vec3 eye = camera.transform().position(), target = firstPart.center();
        const bool hit = physics.raycast(engine::Ray{eye, glm::normalize(target - eye)}).has_value();
        for (int i = 0; i < 3; ++i) eng.runFrame();
        const double steady = ProcessMemory::statusBytes("VmRSS"), steadyHeap = heapBytes();
        const double peak = ProcessMemory::statusBytes("VmHWM");

        state.counters["parts"] = static_cast<double>(parts);
        state.counters["hit"] = hit ? 1.0 : 0.0;
        state.counters["modelMiB"] = modelBytes / kMiB;
        state.counters["emptyMiB"] = empty / kMiB;
        state.counters["loadPeakMiB"] = (loadPeak - empty) / kMiB;
        state.counters["loadPeakX"] = (loadPeak - empty) / modelBytes;
        state.counters["placedHeapMiB"] = (placedHeap - emptyHeap) / kMiB;
        state.counters["drawnHeapMiB"] = (drawnHeap - emptyHeap) / kMiB;
        state.counters["steadyHeapMiB"] = (steadyHeap - emptyHeap) / kMiB;
        state.counters["placedMiB"] = (placed - empty) / kMiB;
        state.counters["drawnMiB"] = (drawn - empty) / kMiB;
        state.counters["steadyMiB"] = (steady - empty) / kMiB;
        state.counters["steadyX"] = (steady - empty) / modelBytes;
        state.counters["peakMiB"] = (peak - empty) / kMiB;
        state.counters["peakX"] = (peak - empty) / modelBytes;
        GameObject::destroy(model);
    }
    if (!given) std::filesystem::remove(file);
}

}  // namespace

// The third argument: 1 the model in view, 0 the camera turned away from it. Mesa's software
// rasteriser keeps working memory for the triangles it drew (its binned scene, over 100 bytes a
// triangle in view), which a GPU holds outside the process; the difference of the two runs is that
// share. Run each on its own (--benchmark_filter), so that neither starts from the other's heap.
BENCHMARK(BM_MemoryOfOpenModel)->Args({20000, 2000000, 1})->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemoryOfOpenModel)->Args({20000, 2000000, 0})->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
