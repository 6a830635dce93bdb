// Loading bundle bytes from memory: our loader (bytes to ModelData) beside tinygltf's bare
// parse, Assimp's import and (where its header is kept) cgltf's parse with every accessor
// unpacked, of the same bytes, for the demo machine and two generated models;
// then the memory a load of the 2M-triangle model needs beside its vertex and index bytes,
// counted by replacing the global operator new (AllocationCounter); then how fast and with how
// little memory hostile bundles are refused (small files declaring huge amounts, and a real
// Draco model with one byte changed, which sends Draco into a long count).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include "bench/support/AllocationCounter.h"
#include "RatioReporter.h"
#if PV_HAVE_CGLTF_ANCHOR
#include "CgltfAnchor.h"
#endif
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/assets/gltf/GlbContainer.h"
#include "engine/assets/gltf/GltfLoader.h"
#include "engine/assets/gltf/LoadBudget.h"
#include "engine/core/Log.h"
#include "tools/cratewise/CratewiseModel.h"
#include "tools/modelgen/ModelGenerator.h"

namespace {

using engine::assets::GltfLoader;

// Each model is made on first request and kept for the rest of the run, so the loaders compare
// identical bytes and only the first caller waits for the generation. A name that matches none of
// the cases, such as "Gen2M", gets the 20,000-part model on 2M triangles.
const std::vector<std::uint8_t>& bundle(const std::string& name) {
    static std::map<std::string, std::vector<std::uint8_t>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::vector<std::uint8_t> bytes;
    if (name == "Cratewise") {
        bytes = tools::CratewiseModel::build();
    } else if (name == "Gen200k") {
        bytes = tools::ModelGenerator::generate({.parts = 2000, .triangles = 200000});
    } else if (name.rfind("Parts", 0) == 0) {  // "Parts100000": that many parts on 2M triangles
        // substr(5) drops the word "Parts", so "Parts2000" asks for 2,000 parts. stoi throws when
        // no digits follow.
        bytes = tools::ModelGenerator::generate({.parts = std::stoi(name.substr(5)), .triangles = 2000000});
    } else {
        bytes = tools::ModelGenerator::generate({.parts = 20000, .triangles = 2000000});
    }
    // References handed out earlier stay valid, because a std::map does not move its elements when
    // another is inserted.
    return cache.emplace(name, std::move(bytes)).first->second;
}

void setLabel(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    // The library wants the total over the whole run, so the size is multiplied by the iterations,
    // and this is called after the timing loop.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_Loader(benchmark::State& state, const std::string& name) {
    // The bundle is fetched before the loop, so making the model is not part of the time.
    const auto& bytes = bundle(name);
    std::size_t triangles = 0;
    for (auto _ : state) {
        // The result lives for one pass only, so freeing the loaded model is timed along with
        // loading it.
        auto result = GltfLoader::loadFromMemory(bytes);
        if (!result.ok()) state.SkipWithError(result.error.c_str());
        // The model is read only after a successful load; a refused bundle reports 0 triangles.
        triangles = result.ok() ? result.model->triangleCount() : 0;
        benchmark::DoNotOptimize(result);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    setLabel(state, bytes);
}

void BM_TinyGltfParse(benchmark::State& state, const std::string& name) {
    const auto& bytes = bundle(name);
    for (auto _ : state) {
        // Model and parser are new in each pass, so nothing is carried over and their destruction
        // is timed, as it is for our loader.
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

#if PV_HAVE_CGLTF_ANCHOR
void BM_CgltfUnpacked(benchmark::State& state, const std::string& name) {
    const auto& bytes = bundle(name);
    for (auto _ : state) {
        // The anchor frees everything before it returns, so this pass also covers load and
        // release. A negative count is its sign for a refusal.
        const long long triangles = CgltfAnchor::parseAndUnpack(bytes);
        if (triangles < 0) state.SkipWithError("cgltf refused the bundle");
        benchmark::DoNotOptimize(triangles);
    }
    setLabel(state, bytes);
}
#endif

void BM_AssimpImport(benchmark::State& state, const std::string& name) {
    const auto& bytes = bundle(name);
    for (auto _ : state) {
        // The importer owns the scene it returns and frees it when it goes out of scope, so the
        // scene must not be used or deleted after the pass.
        Assimp::Importer importer;
        // The flags value 0 asks for no post-processing steps, and the "glb" hint stands in for
        // the file extension that bytes in memory do not have.
        const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, "glb");
        if (scene == nullptr) state.SkipWithError(importer.GetErrorString());
        benchmark::DoNotOptimize(scene);
    }
    setLabel(state, bytes);
}

// Peak bytes allocated while `load` runs and bytes still held when it returns (with its result).
template <typename Load>
std::pair<std::size_t, std::size_t> measure(Load&& load) {
    // What is already allocated, cached bundles included, forms the baseline and is subtracted
    // from both figures. With 100 MiB live before and a peak of 250 MiB, the load is charged 150
    // MiB. The peak must be reset before the load, or an earlier, higher one would be reported.
    const std::size_t before = AllocationCounter::current();
    AllocationCounter::resetPeak();
    auto result = load();
    // The result is still alive while this pair is built, which is why the second figure includes
    // it. It is destroyed on return, so callers must copy out what they need inside their own load
    // function.
    return {AllocationCounter::peak() - before, AllocationCounter::current() - before};
}

// Measured once, before any benchmark has run.
void reportPeakMemory() {
    // Fetched outside the measured call, so the bundle's bytes fall into the baseline and not into
    // the loader's peak.
    const auto& bytes = bundle("Gen2M");
    const double mib = 1024.0 * 1024.0;
    std::size_t meshBytes = 0;
    std::size_t triangles = 0;
    const auto [peak, held] = measure([&] {
        auto result = GltfLoader::loadFromMemory(bytes);
        // Sizes leave through captured variables, because measure hands back only the two byte
        // counts.
        meshBytes = result.ok() ? result.model->meshByteSize() : 0;
        triangles = result.ok() ? result.model->triangleCount() : 0;
        return result;
    });
    const auto [tinyPeak, tinyHeld] = measure([&] {
        // On the heap, the model object itself is counted as well. The parser and the strings die
        // with the lambda, so what is held afterwards is the model alone.
        auto model = std::make_unique<tinygltf::Model>();
        tinygltf::TinyGLTF gltf;
        std::string err;
        std::string warn;
        gltf.LoadBinaryFromMemory(model.get(), &err, &warn, bytes.data(), static_cast<unsigned>(bytes.size()));
        return model;
    });
    // Zero mesh bytes stand for a failed load here, and leaving now also keeps the ratios below
    // from dividing by zero.
    if (meshBytes == 0) {
        std::printf("peak memory: the 2M model did not load\n");
        return;
    }
    // All ratios share the loader's vertex and index bytes as their base, tinygltf's too: 3 MiB
    // against 2 MiB of mesh data prints as 1.50x.
    auto ratio = [&](std::size_t n) { return static_cast<double>(n) / static_cast<double>(meshBytes); };
    std::printf("Gen2M: %zu triangles, 20000 parts, bundle %.1f MiB (bundle bytes not counted below)\n", triangles,
                static_cast<double>(bytes.size()) / mib);
    std::printf("  vertex+index bytes of the ModelData: %7.1f MiB\n", static_cast<double>(meshBytes) / mib);
    std::printf("  loader, allocated at peak:           %7.1f MiB (%.2fx vertex+index bytes)\n", static_cast<double>(peak) / mib, ratio(peak));
    // Adds back the file bytes that the baseline left out, for a caller who keeps the bundle in
    // memory during the load.
    std::printf("  loader at peak with the bundle:      %7.1f MiB (%.2fx vertex+index bytes)\n",
                static_cast<double>(peak + bytes.size()) / mib, ratio(peak + bytes.size()));
    std::printf("  loader, held by the ModelData:       %7.1f MiB (%.2fx)\n", static_cast<double>(held) / mib, ratio(held));
    std::printf("  tinygltf parse alone, at peak:       %7.1f MiB (%.2fx), held %.1f MiB\n", static_cast<double>(tinyPeak) / mib,
                ratio(tinyPeak), static_cast<double>(tinyHeld) / mib);
    std::printf("  (cgltf allocates with malloc, which this count does not see)\n");
    std::printf("  (process ru_maxrss is no help here: making the model in memory peaked higher first)\n\n");
}

// A 3-point triangle whose node carries `instances` instances, and `viewless` primitives of
// 2^24 positions without data (zeros): a few hundred bytes each.
std::vector<std::uint8_t> hostile(long long instances, int viewless) {
    using nlohmann::json;
    // Three positions of three 4-byte floats make 36 bytes, matching the byteLength declared for
    // the buffer and its view.
    std::vector<std::uint8_t> bin(36, 0);
    json doc = {{"asset", {{"version", "2.0"}}}, {"scenes", {{{"nodes", {0}}}}}, {"nodes", {{{"mesh", 0}}}},
                {"meshes", {{{"primitives", {{{"attributes", {{"POSITION", 0}}}}}}}}}, {"buffers", {{{"byteLength", 36}}}},
                {"bufferViews", {{{"buffer", 0}, {"byteLength", 36}}}},
                {"accessors", {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}}}}};
    if (instances > 0) {
        // An accessor without a bufferView is valid glTF and reads as zeros, so the count can grow
        // without adding data to the file. It is pushed right after the position accessor, which
        // gives it the index 1 that TRANSLATION refers to below.
        doc["accessors"].push_back({{"componentType", 5126}, {"count", instances}, {"type", "VEC3"}});
        doc["extensionsUsed"] = {"EXT_mesh_gpu_instancing"};
        doc["nodes"][0]["extensions"] = {{"EXT_mesh_gpu_instancing", {{"attributes", {{"TRANSLATION", 1}}}}}};
    }
    for (int i = 0; i < viewless; ++i) {
        // Each of these declares 16,777,216 positions of 12 bytes, or 192 MiB once written out;
        // eight of them come to 1.5 GiB.
        doc["accessors"].push_back({{"componentType", 5126}, {"count", 1 << 24}, {"type", "VEC3"}});
        // size() - 1 is the accessor pushed on the line before, so the reference holds whether or
        // not an instance accessor came first.
        doc["meshes"][0]["primitives"].push_back({{"attributes", {{"POSITION", doc["accessors"].size() - 1}}}});
    }
    return engine::assets::GlbContainer::join(doc.dump(), bin);
}

// Duck-Draco from the shared test models as one .glb without its picture, one byte of the
// Draco stream changed (empty when the models are not there).
std::vector<std::uint8_t> damagedDracoDuck() {
    using nlohmann::json;
    const std::filesystem::path dir = std::filesystem::path(PV_GLTF_TESTDATA) / "Duck-Draco";
    std::ifstream gltf(dir / "Duck.gltf");
    std::ifstream binFile(dir / "Duck.bin", std::ios::binary);
    // An empty vector is the signal for missing test models, and BM_Refuse turns it into a skipped
    // benchmark with a message.
    if (!gltf || !binFile) return {};
    json doc = json::parse(gltf);
    std::vector<std::uint8_t> bin((std::istreambuf_iterator<char>(binFile)), std::istreambuf_iterator<char>());
    // In a .glb, the first buffer without a uri is the binary chunk, so dropping the uri points
    // the document at the bytes joined below.
    doc["buffers"][0].erase("uri");
    // Images, textures and the material's reference to them go together, so that no index is left
    // dangling and the changed byte remains the reason for a refusal.
    doc.erase("images");
    doc.erase("textures");
    doc["materials"][0]["pbrMetallicRoughness"].erase("baseColorTexture");
    // at() checks the range, so a shorter Duck.bin throws instead of being written past its end.
    bin.at(5965) = 0xFE;  // inside the texture coordinates' data
    return engine::assets::GlbContainer::join(doc.dump(), bin);
}

// `parts` nodes side by side as the scene's roots, every one unnamed on one mesh named "body":
// all their derived names clash ("body", "body (2)", ...).
std::vector<std::uint8_t> wideScene(int parts) {
    using nlohmann::json;
    std::vector<std::uint8_t> bin(36, 0);
    json doc = {{"asset", {{"version", "2.0"}}}, {"scenes", {{{"nodes", json::array()}}}}, {"nodes", json::array()},
                {"meshes", {{{"name", "body"}, {"primitives", {{{"attributes", {{"POSITION", 0}}}}}}}}}, {"buffers", {{{"byteLength", 36}}}},
                {"bufferViews", {{{"buffer", 0}, {"byteLength", 36}}}},
                {"accessors", {{{"bufferView", 0}, {"componentType", 5126}, {"count", 3}, {"type", "VEC3"}}}}};
    // Node i is pushed and then listed in the scene under the same index, so every node is a root.
    // All share mesh 0, which keeps the binary part at 36 bytes for any number of parts.
    for (int i = 0; i < parts; ++i) {
        doc["nodes"].push_back({{"mesh", 0}});
        doc["scenes"][0]["nodes"].push_back(i);
    }
    return engine::assets::GlbContainer::join(doc.dump(), bin);
}

void BM_ClashingNames(benchmark::State& state) {
    const auto bytes = wideScene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto result = GltfLoader::loadFromMemory(bytes);
        // The first part keeps the plain name and the second becomes "body (2)", so the last of
        // 20,000 must be "body (20000)". Checking it shows that the numbering ran through all the
        // clashes.
        if (!result.ok() || result.model->nodes.back().name != "body (" + std::to_string(state.range(0)) + ")")
            state.SkipWithError("the names are not the expected ones");
        benchmark::DoNotOptimize(result);
    }
}

// The same wide scene made into scene objects (its roots placed under one model root).
void BM_BundleWideScene(benchmark::State& state) {
    const auto bytes = wideScene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // The error is declared inside the loop, so no text from an earlier pass can be reported
        // for a later one.
        engine::ModelBundle::LoadError error;
        auto bundle = engine::ModelBundle::loadFromMemory(bytes, error);
        if (!bundle) state.SkipWithError(error.text.c_str());
        benchmark::DoNotOptimize(bundle);
    }
}

// Here a refusal is the expected outcome and a successful load is the error. The time covers how
// long the loader needs to give up, and file_bytes puts it beside the size of the input.
void BM_Refuse(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) {
        state.SkipWithError("the shared test models are not there (PV_GLTF_TESTDATA)");
        return;
    }
    for (auto _ : state) {
        auto result = GltfLoader::loadFromMemory(bytes);
        if (result.ok()) state.SkipWithError("the hostile bundle loaded");
        benchmark::DoNotOptimize(result);
    }
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void reportHostilePeaks() {
    // All inputs are built before the first measurement, so the JSON work of making them is not
    // charged to any load.
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"1,000,000 instances", hostile(1000000, 0)},
        {"8 x 2^24 positions without data", hostile(0, 8)},
        {"Duck-Draco, one byte changed", damagedDracoDuck()},
    };
    for (const auto& [what, bytes] : cases) {
        // The result, error text included, is returned into measure, so the peak covers everything
        // the refusal allocates.
        const auto [peak, held] = measure([&] { return GltfLoader::loadFromMemory(bytes); });
        std::printf("hostile: %-34s %6zu bytes, allocated at peak %8.1f MiB\n", what, bytes.size(),
                    static_cast<double>(peak) / (1024.0 * 1024.0));
    }
    std::printf("\n");
}

}  // namespace

// PV_GLTF_BENCH_SCALE=1: also the 2,000- to 200,000-part models on 2M triangles, their peaks
// and times beside tinygltf's and cgltf's.
// PV_GLTF_BENCH_FILE=model.glb: one load of that file from disk (memory-mapped), its time and
// peak allocation beside its vertex and index bytes (for models too large to make in memory
// here, such as the million-part one that modelgen writes).
void reportFile() {
    const char* file = std::getenv("PV_GLTF_BENCH_FILE");
    if (file == nullptr) return;
    const double mib = 1024.0 * 1024.0;
    std::size_t meshBytes = 0;
    std::size_t triangles = 0;
    std::size_t nodes = 0;
    std::string error;
    // The clock runs around the whole of measure, so the seconds include freeing the model, which
    // happens as measure returns.
    const auto start = std::chrono::steady_clock::now();
    const auto [peak, held] = measure([&] {
        // The loader is given the path rather than bytes, so opening and reading the file belong
        // to both the time and the memory figures.
        auto result = GltfLoader::loadFromFile(file);
        meshBytes = result.ok() ? result.model->meshByteSize() : 0;
        triangles = result.ok() ? result.model->triangleCount() : 0;
        nodes = result.ok() ? result.model->nodes.size() : 0;
        error = result.error;
        return result;
    });
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A failed load ends here with its message, before the divisions by meshBytes, which is 0 in
    // that case.
    if (!error.empty()) {
        std::printf("%s: %s\n\n", file, error.c_str());
        return;
    }
    std::printf("%s: %zu nodes, %zu triangles, loaded in %.2f s\n", file, nodes, triangles, seconds);
    std::printf("  vertex+index bytes %.1f MiB; allocated at peak %.1f MiB (%.2fx); held %.1f MiB (%.2fx)\n\n",
                static_cast<double>(meshBytes) / mib, static_cast<double>(peak) / mib,
                static_cast<double>(peak) / static_cast<double>(meshBytes), static_cast<double>(held) / mib,
                static_cast<double>(held) / static_cast<double>(meshBytes));
}

// The scale models: 2,000 to 200,000 parts on 2M triangles. The loader's peak allocation beside
// the vertex and index bytes, one line each (the time is in the benchmarks "Parts<N>").
const char* const kScale[] = {"Parts2000", "Parts20000", "Parts100000", "Parts200000"};

void reportScalePeaks() {
    const double mib = 1024.0 * 1024.0;
    std::printf("%-12s %10s %14s %16s %14s %20s\n", "model", "file MiB", "vertex+index", "loader peak", "held", "booked / budget MiB");
    for (const char* name : kScale) {
        // The first request generates the model outside the measured call. The bundle stays
        // cached, so main's benchmarks of the same name reuse it.
        const auto& bytes = bundle(name);
        std::size_t meshBytes = 0;
        std::uint64_t booked = 0;
        const auto [peak, held] = measure([&] {
            auto result = GltfLoader::loadFromMemory(bytes);
            meshBytes = result.ok() ? result.model->meshByteSize() : 0;
            // The loader's own tally of bytes, printed beside the limit that LoadBudget gives for
            // a bundle of this size. Together with the measured peak it shows how near the load
            // came to its budget.
            booked = result.bytesBooked;
            return result;
        });
        const double v = static_cast<double>(meshBytes);
        std::printf("%-12s %10.1f %10.1f MiB %9.1f (%.2fx) %8.1f (%.2fx) %9.1f / %.1f\n", name, static_cast<double>(bytes.size()) / mib,
                    v / mib, static_cast<double>(peak) / mib, static_cast<double>(peak) / v, static_cast<double>(held) / mib,
                    static_cast<double>(held) / v, static_cast<double>(booked) / mib,
                    static_cast<double>(engine::assets::LoadBudget(bytes.size()).limit()) / mib);
    }
    std::printf("\n");
}

int main(int argc, char** argv) {
    engine::Log::setEcho(false);
    // The memory reports come before any benchmark runs, so their figures are not mixed with
    // allocations made by the timing loops.
    reportFile();
    // Being set is enough to switch this on; the value is not read.
    if (std::getenv("PV_GLTF_BENCH_SCALE")) {
        reportScalePeaks();
        for (const char* model : kScale) {
            const std::string m = model;
            // The name has the form function/model. RatioReporter looks times up under function
            // names such as "BM_Loader", so renaming one here means changing its key there as
            // well.
            benchmark::RegisterBenchmark(("BM_Loader/" + m).c_str(), BM_Loader, m)->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_TinyGltfParse/" + m).c_str(), BM_TinyGltfParse, m)->Unit(benchmark::kMillisecond);
#if PV_HAVE_CGLTF_ANCHOR
            benchmark::RegisterBenchmark(("BM_CgltfUnpacked/" + m).c_str(), BM_CgltfUnpacked, m)->Unit(benchmark::kMillisecond);
#endif
        }
    }
    reportPeakMemory();
    reportHostilePeaks();
    // These names are the ones bundle() knows, with "Gen2M" reaching its final branch. Each model
    // is registered for every loader, which gives the ratio table full rows.
    for (const char* model : {"Cratewise", "Gen200k", "Gen2M"}) {
        const std::string m = model;
        benchmark::RegisterBenchmark(("BM_Loader/" + m).c_str(), BM_Loader, m)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_TinyGltfParse/" + m).c_str(), BM_TinyGltfParse, m)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_AssimpImport/" + m).c_str(), BM_AssimpImport, m)->Unit(benchmark::kMillisecond);
#if PV_HAVE_CGLTF_ANCHOR
        benchmark::RegisterBenchmark(("BM_CgltfUnpacked/" + m).c_str(), BM_CgltfUnpacked, m)->Unit(benchmark::kMillisecond);
#endif
    }
    // The hostile bytes are built once, at registration, and handed to the benchmark as an
    // argument, so building them is never timed.
    benchmark::RegisterBenchmark("BM_Refuse/Instances1M", BM_Refuse, hostile(1000000, 0))->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Refuse/Viewless8x2^24", BM_Refuse, hostile(0, 8))->Unit(benchmark::kMillisecond);
    // Iterations(3) fixes the number of passes instead of letting the library repeat the case
    // until it has run long enough.
    benchmark::RegisterBenchmark("BM_Refuse/DamagedDracoDuck", BM_Refuse, damagedDracoDuck())->Unit(benchmark::kMillisecond)->Iterations(3);
    // Arg's value is what the function reads as state.range(0), here the number of parts and so
    // also the number in the last expected name.
    benchmark::RegisterBenchmark("BM_ClashingNames", BM_ClashingNames)->Arg(20000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_BundleWideScene", BM_BundleWideScene)->Arg(40000)->Unit(benchmark::kMillisecond);
    // The library's flags, such as a filter, are read only now. They choose among the benchmarks
    // registered above and have no effect on the reports already printed.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // Passing the reporter puts it in place of the default console output; its Finalize prints the
    // comparison table after the last run.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
