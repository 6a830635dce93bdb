#pragma once

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Bounds.h"

namespace engine::assets {

// One draw of a mesh: an indexed triangle list with one material. Strips and fans are
// converted to lists; point and line primitives are dropped by the loader (with a warning).
struct PrimitiveData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;   // always as many as positions
    std::vector<glm::vec2> uv0;       // empty when the file has no TEXCOORD_0
    std::vector<glm::vec4> colors;    // COLOR_0 as linear RGBA; empty when the file has none
    std::vector<glm::vec4> tangents;  // TANGENT (xyz, w: bitangent sign); empty when none
    std::vector<std::uint32_t> indices;  // triangle list, every index < positions.size()
    int material = -1;                // index into ModelData::materials, -1: default material
    bool normalsGenerated = false;    // the file had no normals; the loader made them
    Bounds bounds;                    // of positions, in mesh space

    std::size_t triangleCount() const { return indices.size() / 3; }
};

}  // namespace engine::assets
