#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct MeshData;
struct SubMesh;

// Vertex and index buffers in the layout the mesh program reads (position, normal, uv, colour,
// tangent; 16 floats a vertex), with the vertex array that binds them.
struct GpuGeometry {
    static constexpr std::size_t kFloatsPerVertex = 16;
    unsigned vao = 0, vbo = 0, ibo = 0;

    // Uploads interleaved vertices and indices; the CPU side can be dropped afterwards.
    static GpuGeometry upload(const std::vector<float>& vertices, const std::vector<std::uint32_t>& indices);
    void release();

    // The matrix that turns normals with `linear`: for rotation and scale (no shear), each axis
    // divided by its squared length, which spares a general inverse; otherwise the inverse transpose.
    static glm::mat3 normalMatrix(const glm::mat3& linear);

    // Appends every vertex of the mesh, as it is (white without colours, tangent w 0 without tangents).
    static void appendVertices(const MeshData& data, std::vector<float>& out);
    // Appends the vertices one submesh uses placed in the world by `model` (normals by
    // `normalMatrix`), and its indices renumbered after what `vertices` already held.
    static void appendPlaced(const MeshData& data, const SubMesh& submesh, const glm::mat4& model, const glm::mat3& normalMatrix,
                             std::vector<float>& vertices, std::vector<std::uint32_t>& indices);
};

}  // namespace engine
