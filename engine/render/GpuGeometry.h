#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_precision.hpp>

namespace engine {

struct MeshData;
struct SubMesh;

// Vertex and index buffers in the formats the mesh program reads, with the vertex array that
// binds them: one block per attribute in one buffer (position 12 bytes a vertex, normal 4, and
// only where the mesh has them uv 8, colour 8, tangent 8; batches add a part number, 2). An
// attribute a mesh lacks is read from the program's constant inputs instead (uv 0, colour white,
// tangent 0: no normal map, part 0), which GlRenderer sets.
struct GpuGeometry {
    // Vertices as uploaded; empty optional blocks are left out.
    struct Vertices {
        std::span<const glm::vec3> positions;
        std::span<const std::uint32_t> normals;
        std::span<const glm::vec2> uvs;
        std::span<const glm::u16vec4> colors;
        std::span<const glm::i16vec4> tangents;
        std::span<const std::uint16_t> parts;  // batches only: which of the batch's parts a vertex is of
    };
    // Vertices being gathered for a batch: a block is filled once any part brings it.
    struct Builder {
        std::vector<glm::vec3> positions;
        std::vector<std::uint32_t> normals;
        std::vector<glm::vec2> uvs;
        std::vector<glm::u16vec4> colors;
        std::vector<glm::i16vec4> tangents;
        std::vector<std::uint16_t> parts;
        std::vector<std::uint32_t> indices;
        Vertices vertices() const { return {positions, normals, uvs, colors, tangents, parts}; }
    };

    unsigned vao = 0, vbo = 0, ibo = 0;

    // Uploads the vertices and indices; the CPU side can be dropped afterwards.
    static GpuGeometry upload(const Vertices& vertices, std::span<const std::uint32_t> indices);
    // The mesh as it is.
    static GpuGeometry upload(const MeshData& data);
    void release();
    // The constant inputs read for attributes a geometry leaves out; once per context.
    static void setMissingAttributeValues();

    // The matrix that turns normals with `linear`: for rotation and scale (no shear), each axis
    // divided by its squared length, which spares a general inverse; otherwise the inverse transpose.
    static glm::mat3 normalMatrix(const glm::mat3& linear);

    // Appends the vertices one submesh uses placed in the world by `model` (normals by
    // `normalMatrix`), and its indices renumbered after what `out` already held.
    static void appendPlaced(const MeshData& data, const SubMesh& submesh, const glm::mat4& model, const glm::mat3& normalMatrix,
                             Builder& out);

    // The packed formats (MeshData::Packed); directions are normalised first, zero stays zero.
    static std::uint32_t packNormal(const glm::vec3& n);
    static glm::vec3 unpackNormal(std::uint32_t packed);
    static glm::u16vec4 packColor(const glm::vec4& c);
    static glm::i16vec4 packTangent(const glm::vec4& t);
    static glm::vec4 unpackTangent(const glm::i16vec4& t);
};

}  // namespace engine
