/*
 * Forwards each call to the module that is current at that moment, so callers hold no pointer;
 * without one there is no hit and no collider.
 */
#include "engine/physics/Physics.h"

#include "engine/physics/PhysicsModule.h"

namespace engine {

std::optional<PhysicsHit> Physics::raycast(const Ray& ray, std::span<const glm::vec4> keep) {
    PhysicsModule* m = PhysicsModule::current();
    return m ? m->raycast(ray, keep) : std::nullopt;
}

void Physics::prepare() {
    if (PhysicsModule* m = PhysicsModule::current()) m->prepare();
}

std::size_t Physics::colliderCount() {
    const PhysicsModule* m = PhysicsModule::current();
    return m ? m->colliderCount() : 0;
}

}  // namespace engine
