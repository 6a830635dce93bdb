#pragma once

#include <cstdint>
#include <span>

#include <glm/vec3.hpp>

namespace engine {

// A view of one triangle-list primitive of a mesh: positions in the mesh's own space and three
// indices per triangle. Only read while a shape is built; the shape keeps its own copy.
struct MeshTriangles {
    std::span<const glm::vec3> positions;
    std::span<const std::uint32_t> indices;
};

}  // namespace engine
