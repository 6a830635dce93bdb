#include "engine/physics/MeshCollider.h"

#include "engine/physics/Physics.h"

namespace engine {

void MeshCollider::awake() { colliderId_ = Physics::add(*this); }

void MeshCollider::onDestroy() { Physics::remove(*this); }

}  // namespace engine
