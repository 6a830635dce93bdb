#pragma once

namespace engine::assets {

class GltfDocument;
class LoadBudget;

// Decodes buffer views compressed with EXT_meshopt_compression or KHR_meshopt_compression
// (libmeshoptimizer's decoders and filters) into new buffers, and points the views at them,
// so everything after this reads them like plain views. Bad meshopt data throws GltfError;
// each decoded view is booked with `budget` before it is allocated.
class MeshoptDecoder {
public:
    static void decode(GltfDocument& model, LoadBudget& budget);
};

}  // namespace engine::assets
