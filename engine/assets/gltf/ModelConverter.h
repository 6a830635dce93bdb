#pragma once

#include <string>
#include <vector>

#include "engine/assets/gltf/LoadOptions.h"
#include "engine/assets/gltf/ModelData.h"

namespace tinygltf {
class Model;
}

namespace engine::assets {

class LoadBudget;

// Turns a parsed (and decompressed) tinygltf model into ModelData: picks the scene, checks the
// node tree, leaves out camera and light nodes, names nodes, converts meshes, materials and
// images. Anything malformed throws GltfError; what it makes is booked with `budget` first.
class ModelConverter {
public:
    static ModelData convert(const tinygltf::Model& gltf, const LoadOptions& options, LoadBudget& budget,
                             std::vector<std::string>& warnings);
};

}  // namespace engine::assets
