#pragma once

namespace tinygltf {
class Model;
}

namespace engine::assets {

// Decodes buffer views compressed with EXT_meshopt_compression or KHR_meshopt_compression
// (libmeshoptimizer's decoders and filters) into new buffers, and points the views at them,
// so everything after this reads them like plain views. Bad meshopt data throws GltfError.
class MeshoptDecoder {
public:
    static void decode(tinygltf::Model& model);
};

}  // namespace engine::assets
