#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

// A half-line in world space; direction is of unit length when it comes from screenPointToRay.
struct Ray {
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, -1.0f};
    glm::vec3 point(float distance) const { return origin + direction * distance; }
};

// The world-space ray through a screen point, for OpenGL-style matrices (clip depth -1..1).
// screenPx has its origin at the bottom-left corner with y up, in the same units as screenSize.
// The origin lies on the near plane, so for a perspective camera it is in front of the eye and
// for an orthographic one the rays are parallel. Works with an infinite far plane too.
// An empty screen or a singular view-projection logs a line and yields the camera's forward ray.
Ray screenPointToRay(glm::vec2 screenPx, glm::vec2 screenSize, const glm::mat4& view, const glm::mat4& proj);

}  // namespace engine
