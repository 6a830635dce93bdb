#pragma once

namespace engine::assets {

class GltfDocument;
class LoadBudget;

// Decodes KHR_draco_mesh_compression primitives after the JSON has been read: each Draco
// stream once (primitives that share one are decoded together), into new buffers and views
// that the primitive's accessors then read like plain data. Every reference is checked first
//, every
// output array is booked with `budget` before it is allocated, and an accessor whose type or
// size does not fit the decoded data is refused. Bad Draco data throws GltfError.
class DracoDecoder {
public:
    static void decode(GltfDocument& model, LoadBudget& budget);
};

}  // namespace engine::assets
