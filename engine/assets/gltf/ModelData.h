#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Bounds.h"
#include "engine/assets/gltf/ImageData.h"
#include "engine/assets/gltf/MaterialData.h"
#include "engine/assets/gltf/MeshData.h"
#include "engine/assets/gltf/NodeData.h"
#include "engine/assets/gltf/TextureData.h"

namespace engine::assets {

// An engine-neutral model: the node tree of one scene plus shared meshes, materials and images.
// Copying a ModelData copies the tree and the handles; mesh and image data stay shared.
struct ModelData {
    // Every node of the tree, depth first in file order: a parent comes before its children,
    // so building scene objects front to back always finds the parent made already.
    std::vector<NodeData> nodes;
    std::vector<int> roots;        // the scene's root nodes in file order (indices into nodes)
    std::vector<std::shared_ptr<const MeshData>> meshes;
    std::vector<MaterialData> materials;
    std::vector<TextureData> textures;
    std::vector<std::shared_ptr<const ImageData>> images;
    int sceneIndex = -1;           // the file's scene that was loaded (-1: the file had none)
    std::string sceneName;

    // Node to model space, the product of the local matrices from the root down.
    glm::mat4 worldMatrix(int node) const;
    // Box around every mesh of the subtree of `node` (-1: the whole model), in model space.
    Bounds worldBounds(int node = -1) const;
    // The first node with exactly this name (depth-first order), or -1.
    int findByName(const std::string& name) const;
    std::size_t triangleCount() const;     // over all nodes, shared meshes counted per use
    std::size_t meshByteSize() const;      // vertex and index bytes, each shared mesh once
};

}  // namespace engine::assets
