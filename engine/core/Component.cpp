/*
 * Links a component to its object and scene: the activity test and the routine calls all go
 * through the owner, which stays null until the component is attached.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace engine {

// The enable_shared_from_this base starts fresh, so the copy gets its own shared ownership. Id,
// owner and the awoken, started and destroyed flags keep their defaults.
Component::Component(const Component& other)
    : std::enable_shared_from_this<Component>(), typeName_(other.typeName_), hooks_(other.hooks_), copier_(other.copier_), enabled_(other.enabled_) {}

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }

bool Component::isActiveAndEnabled() const { return enabled_ && !destroyed_ && owner_ && owner_->activeInHierarchy(); }

void Component::startRoutine(Routine routine) {
    if (!routine.valid()) return;
    Scene* scene = owner_ ? owner_->scene() : nullptr;
    if (!scene || !owner_->activeInHierarchy()) {
        Log::line("[Routine] Not started: " + typeName_ + " on an inactive or detached object.");
        return;
    }
    routine.resume();  // runs up to its first wait, as a direct call would
    if (!routine.done()) scene->addRoutine(*this, std::move(routine));
}

void Component::stopAllRoutines() {
    if (owner_ && owner_->scene()) owner_->scene()->stopRoutines(*this);
}

}  // namespace engine
