// Loading bundle bytes from memory: our loader (bytes to ModelData) beside tinygltf's bare
// parse and Assimp's import of the same bytes, for the demo machine and two generated models;
// then the memory a load of the 2M-triangle model needs beside its vertex and index bytes,
// counted by replacing the global operator new (AllocationCounter).
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <tiny_gltf.h>

#include "bench/support/AllocationCounter.h"
#include "RatioReporter.h"
#include "engine/assets/gltf/GltfLoader.h"
#include "engine/core/Log.h"
#include "tools/cratewise/CratewiseModel.h"
#include "tools/modelgen/ModelGenerator.h"

namespace {

using engine::assets::GltfLoader;

const std::vector<std::uint8_t>& bundle(const std::string& name) {
    static std::map<std::string, std::vector<std::uint8_t>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::vector<std::uint8_t> bytes;
    if (name == "Cratewise") {
        bytes = tools::CratewiseModel::build();
    } else if (name == "Gen200k") {
        bytes = tools::ModelGenerator::generate({.parts = 2000, .triangles = 200000});
    } else {
        bytes = tools::ModelGenerator::generate({.parts = 20000, .triangles = 2000000});
    }
    return cache.emplace(name, std::move(bytes)).first->second;
}

void setLabel(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Loader(benchmark::State& state, const std::string& name) {
    const auto& bytes = bundle(name);
    std::size_t triangles = 0;
    for (auto _ : state) {
        auto result = GltfLoader::loadFromMemory(bytes);
        if (!result.ok()) state.SkipWithError(result.error.c_str());
        triangles = result.ok() ? result.model->triangleCount() : 0;
        benchmark::DoNotOptimize(result);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    setLabel(state, bytes);
}

void BM_TinyGltfParse(benchmark::State& state, const std::string& name) {
    const auto& bytes = bundle(name);
    for (auto _ : state) {
        tinygltf::Model model;
        tinygltf::TinyGLTF gltf;
        std::string err;
        std::string warn;
        if (!gltf.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()))) {
            state.SkipWithError(err.c_str());
        }
        benchmark::DoNotOptimize(model);
    }
    setLabel(state, bytes);
}

void BM_AssimpImport(benchmark::State& state, const std::string& name) {
    const auto& bytes = bundle(name);
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "glb");
        if (scene == nullptr) state.SkipWithError(importer.GetErrorString());
        benchmark::DoNotOptimize(scene);
    }
    setLabel(state, bytes);
}

// Peak bytes allocated while `load` runs and bytes still held when it returns (with its result).
template <typename Load>
std::pair<std::size_t, std::size_t> measure(Load&& load) {
    const std::size_t before = AllocationCounter::current();
    AllocationCounter::resetPeak();
    auto result = load();
    return {AllocationCounter::peak() - before, AllocationCounter::current() - before};
}

// Measured once, before any benchmark has run.
void reportPeakMemory() {
    const auto& bytes = bundle("Gen2M");
    const double mib = 1024.0 * 1024.0;
    std::size_t meshBytes = 0;
    std::size_t triangles = 0;
    const auto [peak, held] = measure([&] {
        auto result = GltfLoader::loadFromMemory(bytes);
        meshBytes = result.ok() ? result.model->meshByteSize() : 0;
        triangles = result.ok() ? result.model->triangleCount() : 0;
        return result;
    });
    const auto [tinyPeak, tinyHeld] = measure([&] {
        auto model = std::make_unique<tinygltf::Model>();
        tinygltf::TinyGLTF gltf;
        std::string err;
        std::string warn;
        gltf.LoadBinaryFromMemory(model.get(), &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()));
        return model;
    });
    if (meshBytes == 0) {
        std::printf("peak memory: the 2M model did not load\n");
        return;
    }
    auto ratio = [&](std::size_t n) { return static_cast<double>(n) / static_cast<double>(meshBytes); };
    std::printf("Gen2M: %zu triangles, 20000 parts, bundle %.1f MiB (bundle bytes not counted below)\n", triangles,
                static_cast<double>(bytes.size()) / mib);
    std::printf("  vertex+index bytes of the ModelData: %7.1f MiB\n", static_cast<double>(meshBytes) / mib);
    std::printf("  loader, allocated at peak:           %7.1f MiB (%.2fx vertex+index bytes)\n", static_cast<double>(peak) / mib, ratio(peak));
    std::printf("  loader, held by the ModelData:       %7.1f MiB (%.2fx)\n", static_cast<double>(held) / mib, ratio(held));
    std::printf("  tinygltf parse alone, at peak:       %7.1f MiB (%.2fx), held %.1f MiB\n", static_cast<double>(tinyPeak) / mib,
                ratio(tinyPeak), static_cast<double>(tinyHeld) / mib);
    std::printf("  (process ru_maxrss is no help here: making the model in memory peaked higher first)\n\n");
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::setEcho(false);
    reportPeakMemory();
    for (const char* model : {"Cratewise", "Gen200k", "Gen2M"}) {
        const std::string m = model;
        benchmark::RegisterBenchmark(("BM_Loader/" + m).c_str(), BM_Loader, m)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_TinyGltfParse/" + m).c_str(), BM_TinyGltfParse, m)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_AssimpImport/" + m).c_str(), BM_AssimpImport, m)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
