/*
 * Adds up triangles, vertices and bytes over the primitives on each call; nothing is cached, so
 * the totals follow the vectors as they are now, and a mesh without primitives gives 0.
 */
#include "engine/assets/gltf/MeshData.h"

namespace engine::assets {

std::size_t MeshData::triangleCount() const {
    std::size_t n = 0;
    for (const auto& p : primitives) n += p.triangleCount();
    return n;
}

std::size_t MeshData::vertexCount() const {
    std::size_t n = 0;
    for (const auto& p : primitives) n += p.positions.size();
    return n;
}

std::size_t MeshData::byteSize() const {
    std::size_t n = 0;
    for (const auto& p : primitives) {
        // Uses size(), not capacity(), so spare vector storage is not counted.
        n += p.positions.size() * sizeof(glm::vec3) + p.normals.size() * sizeof(glm::vec3) +
             p.uv0.size() * sizeof(glm::vec2) + (p.colors.size() + p.tangents.size()) * sizeof(glm::vec4) +
             p.indices.size() * sizeof(std::uint32_t);
    }
    return n;
}

}  // namespace engine::assets
