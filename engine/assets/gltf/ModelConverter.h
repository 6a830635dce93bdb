#pragma once

#include <string>
#include <vector>

#include "engine/assets/gltf/LoadOptions.h"
#include "engine/assets/gltf/ModelData.h"

namespace engine::assets {

class GltfDocument;
class LoadBudget;

// Turns a read (and decompressed) glTF document into ModelData: picks the scene, checks the
// node tree, leaves out camera and light nodes, names nodes, converts meshes and materials and
// takes the decoded images (one per image of the file, in order). Anything malformed throws GltfError; what it makes is booked with `budget` first.
class ModelConverter {
public:
    static ModelData convert(const GltfDocument& gltf, std::vector<std::shared_ptr<ImageData>> images, const LoadOptions& options,
                             LoadBudget& budget, std::vector<std::string>& warnings);
};

}  // namespace engine::assets
