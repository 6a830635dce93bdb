#pragma once

#include <cstdint>
#include <span>

#include <glm/vec3.hpp>

namespace engine {

// A view of one triangle-list primitive of a mesh: positions in the mesh's own space and three
// indices per triangle. A shape either copies them while it is built or, when they are padded and
// it is given their owner, uses them where they lie.
struct MeshTriangles {
    std::span<const glm::vec3> positions;
    std::span<const std::uint32_t> indices;
    // The positions may be read 4 bytes past the last vertex (the ray casts load 16 bytes a vertex).
    bool padded = false;
};

}  // namespace engine
