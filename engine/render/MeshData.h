#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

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
struct MeshData {
    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;  // empty: computed from the faces
    std::vector<glm::vec2> uvs;      // empty: zeros
    std::vector<glm::vec4> colors;   // linear RGBA per vertex; empty: white
    std::vector<glm::vec4> tangents; // xyz along +u, w the bitangent's sign; empty: none (no normal map)
    std::vector<std::uint32_t> indices;
    std::vector<SubMesh> submeshes;  // empty: one covering every index
    Bounds bounds;                   // local; filled by Mesh::create
};

}  // namespace engine
