#include "engine/render/Frustum.h"

namespace engine {

Frustum::Frustum(const glm::mat4& m) {
    // Rows of the matrix combined (Gribb and Hartmann): inside is where every plane is >= 0.
    const glm::vec4 row[4] = {{m[0][0], m[1][0], m[2][0], m[3][0]},
                              {m[0][1], m[1][1], m[2][1], m[3][1]},
                              {m[0][2], m[1][2], m[2][2], m[3][2]},
                              {m[0][3], m[1][3], m[2][3], m[3][3]}};
    for (int axis = 0; axis < 3; ++axis) {
        planes_[2 * axis] = row[3] + row[axis];
        planes_[2 * axis + 1] = row[3] - row[axis];
    }
}

bool Frustum::mayContain(const Bounds& box) const {
    if (box.empty()) return true;
    for (const glm::vec4& p : planes_) {
        // The corner farthest along the plane's normal.
        const glm::vec3 corner(p.x >= 0 ? box.max.x : box.min.x, p.y >= 0 ? box.max.y : box.min.y, p.z >= 0 ? box.max.z : box.min.z);
        if (glm::dot(glm::vec3(p), corner) + p.w < 0) return false;
    }
    return true;
}

}  // namespace engine
