#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

namespace engine {

// The nearest surface a ray met, in world space.
struct RaycastHit {
    std::uint64_t userId = 0;      // the id the collider was added with (the scene object)
    int colliderId = -1;           // as returned by PhysicsWorld::addCollider
    float distance = 0.0f;         // from the ray's origin, in world units
    glm::vec3 point{0.0f};
    // Unit normal of the triangle's front face (counter-clockwise winding), transformed as a
    // normal, so it stays outward under mirroring and non-uniform scale. It points away from
    // the origin when the ray hit a back face.
    glm::vec3 normal{0.0f};
    // Index over the triangles of all primitives in the order the shape was built from.
    std::uint32_t triangleIndex = 0;
};

}  // namespace engine
