/*
 * Turns a model into GLB bytes in memory through a string stream, with pretty-printing off and
 * binary on. The macros must precede the include to emit the library bodies here.
 */
#define TINYGLTF_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include "tools/modelgen/TinyGltfWriter.h"

#include <sstream>

namespace tools {

std::vector<std::uint8_t> TinyGltfWriter::writeGlb(const tinygltf::Model& model) {
    tinygltf::TinyGLTF gltf;
    std::ostringstream stream(std::ios::binary);
    gltf.WriteGltfSceneToStream(&model, stream, false, true);
    const std::string s = std::move(stream).str();
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

}  // namespace tools
