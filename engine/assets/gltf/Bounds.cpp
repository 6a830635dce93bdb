/*
 * Transforms a box by growing an empty one around its eight moved corners.
 */
#include "engine/assets/gltf/Bounds.h"

namespace engine::assets {

Bounds Bounds::transformed(const glm::mat4& m) const {
    Bounds out;
    // The inverted corners of an empty box would grow into a huge real one.
    if (empty()) return out;
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z);
        out.grow(glm::vec3(m * glm::vec4(corner, 1.0f)));
    }
    return out;
}

}  // namespace engine::assets
