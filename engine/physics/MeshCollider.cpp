/*
 * Joins the registry that is current at awake, and on destruction leaves that same one.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/ColliderRegistry.h"

namespace engine {

void MeshCollider::awake() {
    registry_ = ColliderRegistry::current();
    if (!registry_) {
        Log::line("[MeshCollider] There is no physics module; " + gameObject().name() + " is not hit by ray casts.");
        return;
    }
    colliderId_ = registry_->add(*this);
}

void MeshCollider::onDestroy() {
    // Null without a module, or once the module's destructor has cleared it.
    if (registry_) registry_->remove(*this);
    registry_ = nullptr;
}

}  // namespace engine
