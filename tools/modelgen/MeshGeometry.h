#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace tools {

// Triangle geometry with normals, built from simple solids for generated models.
struct MeshGeometry {
    enum class Axis { X, Y, Z };

    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<std::uint32_t> indices;

    // A box of the given size centred on `center`, flat-shaded (24 vertices, 12 triangles).
    static MeshGeometry box(const glm::vec3& size, const glm::vec3& center = glm::vec3(0.0f));
    // A capped cylinder along `axis`, centred on `center`; `rings` bands along its length.
    // Triangles: 2 * segments * rings for the side plus 2 * segments for the caps.
    static MeshGeometry cylinder(float radius, float length, int segments, Axis axis,
                                 const glm::vec3& center = glm::vec3(0.0f), int rings = 1);
    // Appends another geometry moved by `transform` (normals follow its rotation).
    void append(const MeshGeometry& other, const glm::mat4& transform = glm::mat4(1.0f));

    std::size_t triangleCount() const { return indices.size() / 3; }
};

}  // namespace tools
