#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <glm/glm.hpp>

#include "engine/render/Ray.h"

namespace engine {

class GameObject;
class MeshCollider;

struct PhysicsHit {
    GameObject* object = nullptr;
    MeshCollider* collider = nullptr;
    float distance = 0.0f;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    // Over the triangles of the collider's mesh, in index order (three indices a triangle).
    std::uint32_t triangle = 0;
};

// Ray casts against the mesh colliders of the running scene, through the running PhysicsModule
// (no module: nothing is hit). The colliders' placements and active states are brought up to date
// when a ray is cast, so frames without a cast pay nothing.
class Physics {
public:
    // The nearest collider of an active object along the ray, without a distance limit, on the
    // kept side of the cutting planes (see PhysicsWorld::raycast).
    static std::optional<PhysicsHit> raycast(const Ray& ray, std::span<const glm::vec4> keep = {});
    // Builds what is pending now (behind a loading screen), so the first tap does not wait.
    static void prepare();
    static std::size_t colliderCount();
};

}  // namespace engine
