#include "engine/render/GpuGeometry.h"

#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>

#include "engine/render/MeshData.h"

namespace engine {
namespace {

void appendVertex(const MeshData& d, std::size_t i, const glm::vec3& p, const glm::vec3& n, const glm::vec3& tangent,
                  std::vector<float>& out) {
    const glm::vec2& uv = d.uvs[i];
    const glm::vec4 c = d.colors.size() == d.positions.size() ? d.colors[i] : glm::vec4(1.0f);
    const float w = d.tangents.size() == d.positions.size() ? d.tangents[i].w : 0.0f;
    out.insert(out.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y, c.r, c.g, c.b, c.a, tangent.x, tangent.y, tangent.z, w});
}

glm::vec3 tangentOf(const MeshData& d, std::size_t i) {
    return d.tangents.size() == d.positions.size() ? glm::vec3(d.tangents[i]) : glm::vec3(0.0f);
}

}  // namespace

GpuGeometry GpuGeometry::upload(const std::vector<float>& vertices, const std::vector<std::uint32_t>& indices) {
    GpuGeometry g;
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    const struct {
        GLuint location;
        GLint size;
        std::size_t offset;
    } attributes[] = {{0, 3, 0}, {1, 3, 3}, {2, 2, 6}, {3, 4, 8}, {4, 4, 12}};
    for (const auto& a : attributes) {
        glEnableVertexAttribArray(a.location);
        glVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(a.offset * sizeof(float)));
    }
    glBindVertexArray(0);
    return g;
}

void GpuGeometry::release() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
    vao = vbo = ibo = 0;
}

glm::mat3 GpuGeometry::normalMatrix(const glm::mat3& m) {
    const float xx = glm::dot(m[0], m[0]), yy = glm::dot(m[1], m[1]), zz = glm::dot(m[2], m[2]);
    const float tolerance = 1e-5f;
    const bool orthogonal = std::abs(glm::dot(m[0], m[1])) <= tolerance * std::sqrt(xx * yy) &&
                            std::abs(glm::dot(m[1], m[2])) <= tolerance * std::sqrt(yy * zz) &&
                            std::abs(glm::dot(m[0], m[2])) <= tolerance * std::sqrt(xx * zz);
    if (orthogonal && xx > 0.0f && yy > 0.0f && zz > 0.0f) return glm::mat3(m[0] / xx, m[1] / yy, m[2] / zz);
    return glm::transpose(glm::inverse(m));
}

void GpuGeometry::appendVertices(const MeshData& data, std::vector<float>& out) {
    out.reserve(out.size() + data.positions.size() * kFloatsPerVertex);
    for (std::size_t i = 0; i < data.positions.size(); ++i) appendVertex(data, i, data.positions[i], data.normals[i], tangentOf(data, i), out);
}

void GpuGeometry::appendPlaced(const MeshData& data, const SubMesh& submesh, const glm::mat4& model, const glm::mat3& normalMatrix,
                               std::vector<float>& vertices, std::vector<std::uint32_t>& indices) {
    // Only the vertices this submesh uses, each once, numbered in the batch.
    constexpr std::uint32_t kUnused = ~0u;
    std::vector<std::uint32_t> renumbered(data.positions.size(), kUnused);
    const glm::mat3 linear(model);
    auto next = static_cast<std::uint32_t>(vertices.size() / kFloatsPerVertex);
    const std::size_t end = std::min<std::size_t>(data.indices.size(), std::size_t{submesh.firstIndex} + submesh.indexCount);
    for (std::size_t k = submesh.firstIndex; k + 2 < end; k += 3) {
        const std::uint32_t* corner = &data.indices[k];
        // A triangle with a broken index is left out (the GPU would read past the vertices).
        if (corner[0] >= data.positions.size() || corner[1] >= data.positions.size() || corner[2] >= data.positions.size())
            continue;
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t i = corner[c];
            if (renumbered[i] == kUnused) {
                renumbered[i] = next++;
                appendVertex(data, i, glm::vec3(model * glm::vec4(data.positions[i], 1.0f)), normalMatrix * data.normals[i],
                             linear * tangentOf(data, i), vertices);
            }
            indices.push_back(renumbered[i]);
        }
    }
}

}  // namespace engine
