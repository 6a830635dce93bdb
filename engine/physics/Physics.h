#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include <glm/glm.hpp>

#include "engine/physics/PhysicsHit.h"
#include "engine/render/Ray.h"

namespace engine {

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
