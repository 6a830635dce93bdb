/*
 * Makes MeshCollider known to the component registry by name, with sharedMesh as its field.
 */
#include "engine/physics/PhysicsComponents.h"

#include "engine/core/ComponentRegistry.h"
#include "engine/physics/MeshCollider.h"

namespace engine {

void registerPhysicsComponents() { ComponentRegistry::define<MeshCollider>("MeshCollider").field("sharedMesh", &MeshCollider::sharedMesh); }

}  // namespace engine
