/*
 * Answers queries on a loaded model by walking its tree afresh on each call, with nothing cached.
 * Placement follows parent links up; bounds follow child links down and ask for the placement of
 * each mesh they meet. Both walks end only if the links form no cycle, and stored mesh and child
 * indices must be in range.
 */
#include "engine/assets/gltf/ModelData.h"

namespace engine::assets {

glm::mat4 ModelData::worldMatrix(int node) const {
    glm::mat4 m(1.0f);
    for (int n = node; n >= 0 && n < static_cast<int>(nodes.size()); n = nodes[static_cast<std::size_t>(n)].parent) {
        // Parents multiply on the left: for root R, child C, the steps give C, then R * C. An
        // out-of-range node yields identity.
        m = nodes[static_cast<std::size_t>(n)].matrix * m;
    }
    return m;
}

Bounds ModelData::worldBounds(int node) const {
    Bounds out;
    std::vector<int> stack;
    if (node < 0) {
        stack.assign(roots.rbegin(), roots.rend());
    } else if (node < static_cast<int>(nodes.size())) {
        stack.push_back(node);
    }
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        const NodeData& nd = nodes[static_cast<std::size_t>(n)];
        if (nd.mesh >= 0 && meshes[static_cast<std::size_t>(nd.mesh)]) {
            out.encapsulate(meshes[static_cast<std::size_t>(nd.mesh)]->bounds.transformed(worldMatrix(n)));
        }
        stack.insert(stack.end(), nd.children.begin(), nd.children.end());
    }
    return out;
}

int ModelData::findByName(const std::string& name) const {
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

std::size_t ModelData::triangleCount() const {
    std::size_t n = 0;
    for (const auto& node : nodes) {
        // A null mesh handle adds nothing; a 12-triangle mesh used by three nodes adds 36.
        if (node.mesh >= 0 && meshes[static_cast<std::size_t>(node.mesh)]) {
            n += meshes[static_cast<std::size_t>(node.mesh)]->triangleCount();
        }
    }
    return n;
}

std::size_t ModelData::meshByteSize() const {
    std::size_t n = 0;
    for (const auto& m : meshes) {
        if (m) n += m->byteSize();
    }
    return n;
}

}  // namespace engine::assets
