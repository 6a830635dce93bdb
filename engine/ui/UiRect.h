#pragma once

#include <glm/glm.hpp>

namespace engine {

// A rectangle with the origin at the bottom left and y up (canvas units or screen pixels).
struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};

    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    bool contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    UiRect scaled(float s) const { return UiRect{min * s, max * s}; }
};

}  // namespace engine
