#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_precision.hpp>

#include "engine/core/Bounds.h"

namespace engine {

// A range of the index list drawn with one material.
struct SubMesh {
    std::uint32_t firstIndex = 0;
    std::uint32_t indexCount = 0;
};

// Vertex and index data of a mesh. Immutable once wrapped in a Mesh: every copy of an object
// shares it, and the renderer uploads it to the GPU once. Triangles are front-facing when their
// corners run clockwise as seen from the front (left-handed world), i.e. cross(b - a, c - a)
// points out of the surface.
//
// Positions and indices serve drawing, picking (the ray-cast structure reads these very arrays)
// and bounds. What only shading reads is kept in `packed`, in the formats the GPU reads, a third
// of the floats' size: the renderer uploads straight from it, bakes its batches from it and
// uploads it again after a lost context, without a second copy anywhere.
struct MeshData {
    // Shading attributes as the vertex program reads them, one per vertex or none.
    struct Packed {
        std::vector<std::uint32_t> normals;  // x, y, z as 10-bit signed normalised (GL_INT_2_10_10_10_REV)
        std::vector<glm::vec2> uvs;          // empty: all zero
        std::vector<glm::u16vec4> colors;    // linear RGBA, 16-bit unsigned normalised; empty: white
        std::vector<glm::i16vec4> tangents;  // 16-bit signed normalised, w the bitangent's sign (+-1); empty: none

        std::size_t byteSize() const {
            return normals.size() * sizeof(std::uint32_t) + uvs.size() * sizeof(glm::vec2) + colors.size() * sizeof(glm::u16vec4) +
                   tangents.size() * sizeof(glm::i16vec4);
        }
    };

    std::string name;
    // Once made by Mesh::create, with room for one more vertex past the end: the ray casts read
    // each vertex 16 bytes at a time.
    std::vector<glm::vec3> positions;
    // What Mesh::create reads; it packs them into `packed` and leaves these empty.
    std::vector<glm::vec3> normals;  // empty: computed from the faces
    std::vector<glm::vec2> uvs;      // empty: zeros
    std::vector<glm::vec4> colors;   // linear RGBA per vertex; empty: white
    std::vector<glm::vec4> tangents; // xyz along +u, w the bitangent's sign; empty: none (no normal map)
    std::vector<std::uint32_t> indices;
    std::vector<SubMesh> submeshes;  // empty: one covering every index
    Bounds bounds;                   // local; filled by Mesh::create
    Packed packed;                   // filled by Mesh::create

    // Bytes held by the vertex and index arrays.
    std::size_t byteSize() const {
        return positions.size() * sizeof(glm::vec3) + indices.size() * sizeof(std::uint32_t) + packed.byteSize();
    }
    // Whether the ray casts may read the positions where they lie (the spare vertex is there).
    bool positionsPadded() const { return positions.capacity() > positions.size(); }
};

}  // namespace engine
