#pragma once

#include <cstdint>

#include <glm/glm.hpp>

namespace engine {

class GameObject;
class MeshCollider;

// Where a ray met a collider.
struct PhysicsHit {
    GameObject* object = nullptr;
    MeshCollider* collider = nullptr;
    float distance = 0.0f;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    // Over the triangles of the collider's mesh, in index order (three indices a triangle).
    std::uint32_t triangle = 0;
};

}  // namespace engine
