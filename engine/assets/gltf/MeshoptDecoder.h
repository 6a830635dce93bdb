#pragma once

#include <string>

namespace tinygltf {
class Model;
}

namespace engine::assets {

// Decodes buffer views compressed with EXT_meshopt_compression or KHR_meshopt_compression
// (libmeshoptimizer's decoders and filters) into new buffers, and points the views at them,
// so everything after this reads them like plain views.
class MeshoptDecoder {
public:
    static bool decode(tinygltf::Model& model, std::string& error);
};

}  // namespace engine::assets
