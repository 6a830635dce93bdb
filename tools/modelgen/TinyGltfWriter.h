#pragma once

#include <cstdint>
#include <vector>

#include <tiny_gltf.h>

namespace tools {

// The one place that compiles tinygltf (with stb_image, made static), for the tools that write
// bundles and for the benchmarks that measure tinygltf's parse beside the app's loader. The app
// itself never reads a model with it.
class TinyGltfWriter {
public:
    // A model as .glb bytes.
    static std::vector<std::uint8_t> writeGlb(const tinygltf::Model& model);
};

}  // namespace tools
