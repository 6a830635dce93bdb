#pragma once

#include <glm/glm.hpp>

namespace engine {

// A half-line in world space from a camera through a screen point; direction has unit length.
struct ScreenRay {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
    glm::vec3 point(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
