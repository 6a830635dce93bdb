/*
 * Packs vertex attributes into compact integer formats and moves geometry into OpenGL buffers. An
 * upload puts the attributes into one vertex buffer as consecutive blocks rather than interleaved,
 * and records their layout in a vertex array with the index buffer. An attribute without data has
 * its array switched off, so shaders then read the context's constant value for it. Submeshes can
 * also be placed by a matrix and appended to a Builder on the CPU, which unpacks, transforms and
 * repacks their directions. Uploading, releasing and setting the constants need a current context.
 */
#include "engine/render/GpuGeometry.h"

#include <algorithm>
#include <cmath>

#include <epoxy/gl.h>

#include "engine/render/MeshData.h"

namespace engine {
namespace {

// These numbers must agree with the input locations of the shaders that draw this geometry.
enum Location : GLuint { kPosition = 0, kNormal = 1, kUv = 2, kColor = 3, kTangent = 4, kPart = 5 };

// Zero-length and non-finite vectors become zero, which keeps NaN out of the integer rounding that
// follows.
glm::vec3 direction(const glm::vec3& v) {
    const float length = glm::length(v);
    return length > 0.0f && std::isfinite(length) ? v / length : glm::vec3(0.0f);
}

// Scales to -511..511, so zero is exact and both ends are symmetric; -512 is never produced.
std::int32_t tenBits(float v) { return static_cast<std::int32_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 511.0f)); }

// Bits above the lowest ten are ignored, so callers only shift. Bit 9 is the sign: 0x201 is 513,
// less 1024 gives -511, hence -1.0. The max brings -512 back to -1 as well.
float fromTenBits(std::uint32_t bits) {
    auto v = static_cast<std::int32_t>(bits & 0x3FFu);
    if (v & 0x200) v -= 0x400;
    return std::max(static_cast<float>(v) / 511.0f, -1.0f);
}

std::int16_t snorm16(float v) { return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); }

// Only grows a block; values already there are kept.
template <typename T>
void fillTo(std::vector<T>& block, std::size_t count, const T& value) {
    if (block.size() < count) block.resize(count, value);
}

}  // namespace

// x takes the lowest ten bits, then y and z; the top two stay zero. The masks stop a negative
// component's sign bits from spilling into its neighbours.
std::uint32_t GpuGeometry::packNormal(const glm::vec3& n) {
    const glm::vec3 d = direction(n);
    return (static_cast<std::uint32_t>(tenBits(d.x)) & 0x3FFu) | ((static_cast<std::uint32_t>(tenBits(d.y)) & 0x3FFu) << 10) |
           ((static_cast<std::uint32_t>(tenBits(d.z)) & 0x3FFu) << 20);
}

glm::vec3 GpuGeometry::unpackNormal(std::uint32_t p) { return {fromTenBits(p), fromTenBits(p >> 10), fromTenBits(p >> 20)}; }

// Out-of-range channels are clamped, so values above 1 are lost. 1.0 becomes 65535 and 0.5 becomes
// 32768.
glm::u16vec4 GpuGeometry::packColor(const glm::vec4& c) {
    const auto unorm16 = [](float v) { return static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f)); };
    return {unorm16(c.r), unorm16(c.g), unorm16(c.b), unorm16(c.a)};
}

glm::i16vec4 GpuGeometry::packTangent(const glm::vec4& t) {
    const glm::vec3 d = direction(glm::vec3(t));
    // Exactly -1 or 1 under either of GL's rules for signed normalised values.
    const std::int16_t w = t.w < 0.0f ? std::int16_t{-32768} : t.w > 0.0f ? std::int16_t{32767} : std::int16_t{0};
    return {snorm16(d.x), snorm16(d.y), snorm16(d.z), w};
}

// The max makes a stored w of -32768 come back as exactly -1.
glm::vec4 GpuGeometry::unpackTangent(const glm::i16vec4& t) {
    const auto f = [](std::int16_t v) { return std::max(static_cast<float>(v) / 32767.0f, -1.0f); };
    return {f(t.x), f(t.y), f(t.z), f(t.w)};
}

// A single mesh has no part numbers, so its part attribute reads the constant instead.
GpuGeometry GpuGeometry::upload(const MeshData& d) {
    return upload({d.positions, d.packed.normals, d.packed.uvs, d.packed.colors, d.packed.tangents, {}}, d.indices);
}

GpuGeometry GpuGeometry::upload(const Vertices& v, std::span<const std::uint32_t> indices) {
    GpuGeometry g;
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    const struct Block {
        GLuint location;
        GLint size;
        GLenum type;
        GLboolean normalised;
        const void* data;
        std::size_t bytes;
    } blocks[] = {
        {kPosition, 3, GL_FLOAT, GL_FALSE, v.positions.data(), v.positions.size_bytes()},
        {kNormal, 4, GL_INT_2_10_10_10_REV, GL_TRUE, v.normals.data(), v.normals.size_bytes()},
        {kUv, 2, GL_FLOAT, GL_FALSE, v.uvs.data(), v.uvs.size_bytes()},
        {kColor, 4, GL_UNSIGNED_SHORT, GL_TRUE, v.colors.data(), v.colors.size_bytes()},
        {kTangent, 4, GL_SHORT, GL_TRUE, v.tangents.data(), v.tangents.size_bytes()},
        {kPart, 1, GL_UNSIGNED_SHORT, GL_FALSE, v.parts.data(), v.parts.size_bytes()},
    };
    // The whole buffer is allocated first, then filled block by block. Three vertices with only
    // positions and normals take 36 + 12 bytes, with the normals starting at offset 36.
    std::size_t total = 0;
    for (const Block& b : blocks) total += b.bytes;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(total), nullptr, GL_STATIC_DRAW);
    std::size_t offset = 0;
    for (const Block& b : blocks) {
        if (b.bytes == 0) {
            glDisableVertexAttribArray(b.location);
            continue;
        }
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(b.bytes), b.data);
        glEnableVertexAttribArray(b.location);
        // Part numbers must reach the shader as integers; the other call would convert them to
        // float. Stride 0 means the values of a block are tightly packed.
        if (b.location == kPart) glVertexAttribIPointer(b.location, b.size, b.type, 0, reinterpret_cast<void*>(offset));
        else glVertexAttribPointer(b.location, b.size, b.type, b.normalised, 0, reinterpret_cast<void*>(offset));
        offset += b.bytes;
    }
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size_bytes()), indices.data(), GL_STATIC_DRAW);
    // The vertex array is unbound while the index buffer is still bound, because unbinding that
    // buffer first would remove it from the vertex array.
    glBindVertexArray(0);
    return g;
}

// These values belong to the context, not to a vertex array, so they serve every geometry whose
// arrays are off. The part needs the integer call to match its integer input.
void GpuGeometry::setMissingAttributeValues() {
    glVertexAttrib4f(kNormal, 0.0f, 0.0f, 1.0f, 0.0f);
    glVertexAttrib4f(kUv, 0.0f, 0.0f, 0.0f, 1.0f);
    glVertexAttrib4f(kColor, 1.0f, 1.0f, 1.0f, 1.0f);
    glVertexAttrib4f(kTangent, 0.0f, 0.0f, 0.0f, 0.0f);
    glVertexAttribI4ui(kPart, 0, 0, 0, 0);
}

// Zeroing the names makes a second call harmless.
void GpuGeometry::release() {
    if (vao) glDeleteVertexArrays(1, &vao);
    if (vbo) glDeleteBuffers(1, &vbo);
    if (ibo) glDeleteBuffers(1, &ibo);
    vao = vbo = ibo = 0;
}

// Gives the inverse transpose, which keeps normals perpendicular under uneven scale. With
// perpendicular columns that is each column over its squared length: a scale of 2 along x turns
// (2,0,0) into (0.5,0,0). The result isn't unit length; packNormal normalises afterwards.
glm::mat3 GpuGeometry::normalMatrix(const glm::mat3& m) {
    const float xx = glm::dot(m[0], m[0]), yy = glm::dot(m[1], m[1]), zz = glm::dot(m[2], m[2]);
    // Relative to the column lengths, so the test bounds the cosine of the angle between columns
    // whatever the scale.
    const float tolerance = 1e-5f;
    const bool orthogonal = std::abs(glm::dot(m[0], m[1])) <= tolerance * std::sqrt(xx * yy) &&
                            std::abs(glm::dot(m[1], m[2])) <= tolerance * std::sqrt(yy * zz) &&
                            std::abs(glm::dot(m[0], m[2])) <= tolerance * std::sqrt(xx * zz);
    if (orthogonal && xx > 0.0f && yy > 0.0f && zz > 0.0f) return glm::mat3(m[0] / xx, m[1] / yy, m[2] / zz);
    return glm::transpose(glm::inverse(m));
}

void GpuGeometry::appendPlaced(const MeshData& data, const SubMesh& submesh, const glm::mat4& model, const glm::mat3& normalMatrix,
                               Builder& out) {
    const MeshData::Packed& in = data.packed;
    // An attribute counts as present only if it has exactly one value per position.
    const std::size_t vertexCount = data.positions.size();
    const bool hasNormals = in.normals.size() == vertexCount, hasUvs = in.uvs.size() == vertexCount,
               hasColors = in.colors.size() == vertexCount, hasTangents = in.tangents.size() == vertexCount;
    // A block this part brings starts with the defaults for the vertices before it.
    const std::size_t before = out.positions.size();
    if (hasUvs) fillTo(out.uvs, before, glm::vec2(0.0f));
    if (hasColors) fillTo(out.colors, before, glm::u16vec4(65535));
    if (hasTangents) fillTo(out.tangents, before, glm::i16vec4(0));
    const bool uvs = !out.uvs.empty(), colors = !out.colors.empty(), tangents = !out.tangents.empty();

    // Only the vertices this submesh uses, each once, numbered in the batch.
    constexpr std::uint32_t kUnused = ~0u;
    std::vector<std::uint32_t> renumbered(vertexCount, kUnused);
    const glm::mat3 linear(model);
    // Numbering continues after the vertices already in the batch: with 100 there, corners 5, 6, 5
    // become 100, 101, 100 and add two vertices.
    auto next = static_cast<std::uint32_t>(before);
    // Added as size_t so the sum can't wrap at 32 bits, and cut to the indices that exist. The
    // loop also drops an incomplete last triangle.
    const std::size_t end = std::min<std::size_t>(data.indices.size(), std::size_t{submesh.firstIndex} + submesh.indexCount);
    for (std::size_t k = submesh.firstIndex; k + 2 < end; k += 3) {
        const std::uint32_t* corner = &data.indices[k];
        // A triangle with a broken index is left out (the GPU would read past the vertices).
        if (corner[0] >= vertexCount || corner[1] >= vertexCount || corner[2] >= vertexCount) continue;
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t i = corner[c];
            if (renumbered[i] == kUnused) {
                renumbered[i] = next++;
                out.positions.push_back(glm::vec3(model * glm::vec4(data.positions[i], 1.0f)));
                // A normal is pushed even when the mesh has none, as a zero vector, so each added
                // position has one.
                out.normals.push_back(hasNormals ? packNormal(normalMatrix * unpackNormal(in.normals[i])) : packNormal(glm::vec3(0.0f)));
                if (uvs) out.uvs.push_back(hasUvs ? in.uvs[i] : glm::vec2(0.0f));
                if (colors) out.colors.push_back(hasColors ? in.colors[i] : glm::u16vec4(65535));
                if (tangents) {
                    glm::i16vec4 t(0);
                    if (hasTangents) {
                        const glm::vec4 local = unpackTangent(in.tangents[i]);
                        // Tangents lie along the surface, so they follow the model's linear part
                        // and not the normal matrix.
                        t = packTangent(glm::vec4(linear * glm::vec3(local), local.w));
                    }
                    out.tangents.push_back(t);
                }
            }
            out.indices.push_back(renumbered[i]);
        }
    }
}

}  // namespace engine
