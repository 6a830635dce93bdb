#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Test models: the shared third-party files, and bundles derived from them or made here.
class TestBundles {
public:
    static std::filesystem::path dataDir();
    static bool haveData();
    static std::filesystem::path path(const std::string& name) { return dataDir() / name; }
    static std::vector<std::uint8_t> read(const std::filesystem::path& file);
    // A .gltf and its external buffers packed into one .glb (images stay external).
    static std::vector<std::uint8_t> packGltf(const std::filesystem::path& gltfFile);
    // The .glb with its JSON changed by `edit`.
    static std::vector<std::uint8_t> editJson(const std::vector<std::uint8_t>& glb,
                                              const std::function<void(nlohmann::json&)>& edit);
    // The .glb's BIN chunk, writable (offsets inside it are those of buffer 0).
    static std::uint8_t* binChunk(std::vector<std::uint8_t>& glb, std::size_t* size = nullptr);
    // A cube (24 vertices, 12 triangles) whose buffer views are meshopt-compressed.
    static std::vector<std::uint8_t> meshoptCube(const std::string& extension = "EXT_meshopt_compression");
};

// Without the shared models a test is skipped, saying so; under CI (the environment variable CI
// set) it fails instead, so a checkout without them can never pass unnoticed.
#define PV_REQUIRE_TESTDATA()                                                                        \
    if (TestBundles::haveData()) {                                                                   \
    } else if (std::getenv("CI"))                                                                    \
        GTEST_FAIL() << "glTF test models not found at " << TestBundles::dataDir()                  \
                     << " (CI must have them; set PV_GLTF_TESTDATA)";                                \
    else                                                                                             \
        GTEST_SKIP() << "glTF test models not found at " << TestBundles::dataDir() << " (set PV_GLTF_TESTDATA)"
