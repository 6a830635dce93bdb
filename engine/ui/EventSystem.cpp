/*
 * Keeps one selection for the whole program in a handle, and answers pointer queries by asking
 * UiRaycaster what lies under a position.
 */
#include "engine/ui/EventSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRaycaster.h"

namespace engine {
namespace {

Handle<GameObject>& selection() {
    static Handle<GameObject> s;
    return s;
}

// Depth first in child order; an inactive object hides its whole subtree, a disabled EventSystem
// only itself.
EventSystem* findIn(const std::vector<std::shared_ptr<GameObject>>& objects) {
    for (const auto& o : objects) {
        if (!o->activeSelf()) continue;
        if (auto* e = o->getComponent<EventSystem>(); e && e->enabled()) return e;
        if (auto* e = findIn(o->children())) return e;
    }
    return nullptr;
}

}  // namespace

EventSystem* EventSystem::current() {
    Scene* scene = Scene::current();
    return scene ? findIn(scene->roots()) : nullptr;
}

GameObject* EventSystem::selectedObject() {
    GameObject* o = selection().get();
    // The handle is kept while the object is inactive, so reactivating it brings the selection
    // back.
    return o && o->activeInHierarchy() ? o : nullptr;
}

void EventSystem::setSelected(GameObject* object) {
    GameObject* old = selection().get();
    if (old == object) return;
    // Stored before the callbacks run, so they already see the new selection.
    selection() = object ? object->handle() : Handle<GameObject>();
    if (old)
        if (auto* s = old->getComponent<Selectable>()) s->deselected();
    // Checked again because deselected() runs other code, which could select something else or
    // destroy the object.
    if (object && selection().get() == object)
        if (auto* s = object->getComponent<Selectable>()) s->selected();
}

bool EventSystem::isPointerOverUI(int pointerId) {
    glm::vec2 p = Input::mousePosition();
    if (pointerId >= 0)
        for (const auto& t : Input::state().touches)
            if (t.fingerId == pointerId) p = t.position;
    return !UiRaycaster::hitsAt(p).empty();
}

// The old object gets no deselected() call here.
void EventSystem::reset() { selection().reset(); }

}  // namespace engine
