#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/gltf/ModelData.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace engine {

// The half of a bundle load that needs no scene object, made on any thread (ModelBundle::prepare):
// the checked model tree and its meshes and materials in the renderer's form. BundleBuilder
// turns it into scene objects on the main thread.
struct PreparedModel {
    assets::ModelData model;
    std::vector<int> roots;      // top-level nodes that hold a mesh, in the scene's order
    std::vector<Mesh> meshes;    // by the model's mesh index; empty where the model has none
    // By mesh index, each primitive's material index (-1: the default). The loader's own mesh
    // and image data are let go once converted, on the thread that prepared them.
    std::vector<std::vector<int>> primitiveMaterials;
    std::vector<std::shared_ptr<Material>> materials;
    std::shared_ptr<Material> fallback;  // glTF's default material
    std::string holderName;      // names a model root made for several top-level objects
    std::vector<std::string> warnings;
};

}  // namespace engine
