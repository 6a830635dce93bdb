/*
 * Registers a collider with the running physics module on awake and removes it on destruction,
 * remembering the module so that removal goes to the same one.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsModule.h"

namespace engine {

void MeshCollider::awake() {
    module_ = PhysicsModule::current();
    if (!module_) {
        Log::line("[MeshCollider] There is no physics module; " + gameObject().name() + " is not hit by ray casts.");
        return;
    }
    colliderId_ = module_->add(*this);
}

void MeshCollider::onDestroy() {
    if (module_) module_->remove(*this);
    module_ = nullptr;
}

}  // namespace engine
