#pragma once

namespace tinygltf {
class Model;
}

namespace engine::assets {

class LoadBudget;

// Decodes KHR_draco_mesh_compression primitives after tinygltf has parsed the file: each Draco
// stream once (primitives that share one are decoded together), into new buffers and views
// that the primitive's accessors then read like plain data. Every reference is checked first
// (tinygltf's own decoding trusted them and decoded each stream twice with our checks), every
// output array is booked with `budget` before it is allocated, and an accessor whose type or
// size does not fit the decoded data is refused. Bad Draco data throws GltfError.
class DracoDecoder {
public:
    static void decode(tinygltf::Model& model, LoadBudget& budget);
};

}  // namespace engine::assets
