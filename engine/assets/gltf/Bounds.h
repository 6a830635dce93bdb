#pragma once

#include <glm/glm.hpp>

namespace engine::assets {

// Axis-aligned box. An empty box has min > max, so growing it by a first point works.
struct Bounds {
    glm::vec3 min{1e30f};
    glm::vec3 max{-1e30f};

    bool empty() const { return min.x > max.x; }
    void grow(const glm::vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    void grow(const Bounds& b) {
        if (b.empty()) return;
        grow(b.min);
        grow(b.max);
    }
    glm::vec3 size() const { return empty() ? glm::vec3(0.0f) : max - min; }
    glm::vec3 center() const { return empty() ? glm::vec3(0.0f) : (min + max) * 0.5f; }
    // The box around this box after an affine transform (all eight corners).
    Bounds transformed(const glm::mat4& m) const;
};

}  // namespace engine::assets
