/*
 * Gives controls their press area, selection state and directional navigation. Selection itself is
 * kept by the EventSystem, while the pressed flag lives in the control and is shared with
 * subclasses. The four directional lookups go through one search, which either follows an explicit
 * handle or scores the controls listed by the raycaster.
 */
#include "engine/ui/Selectable.h"

#include <algorithm>

#include "engine/core/CopyContext.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiRaycaster.h"

namespace engine {

UiRect Selectable::hitRect() const {
    const auto* rect = gameObject().getComponent<RectTransform>();
    if (!rect) return UiRect{};
    UiRect r = rect->screenRect();
    const float least = kMinTargetPoints * (Engine::exists() ? Engine::current().platform().dpiScale() : 1.0f);
    // Half the shortfall goes on each side, per axis. At a dpiScale of 2 the least is 88 pixels,
    // so a 60 by 100 control grows by 14 left and right and not at all vertically.
    const glm::vec2 grow = glm::max(glm::vec2(least) - r.size(), glm::vec2(0.0f)) * 0.5f;
    return UiRect{r.min - grow, r.max + grow};
}

bool Selectable::isInteractable() const { return interactable && Graphic::groupInteractable(gameObject()); }

bool Selectable::isSelected() const { return EventSystem::selectedObject() == &gameObject(); }

void Selectable::select() { EventSystem::setSelected(&gameObject()); }

void Selectable::pointerDown(glm::vec2) { pressed_ = true; }

Selectable* Selectable::find(glm::vec2 dir, const Handle<GameObject>& explicitTarget) const {
    if (navigation == Navigation::None) return nullptr;
    if (navigation == Navigation::Explicit) {
        // An explicit target is returned even when it is not interactable; only the automatic
        // search filters.
        GameObject* o = explicitTarget.get();
        return o ? o->getComponent<Selectable>() : nullptr;
    }
    auto* rect = gameObject().getComponent<RectTransform>();
    if (!rect) return nullptr;
    UiRect r = rect->screenRect();
    // The point of this control's edge in that direction, as the search starts from there.
    glm::vec2 from = r.center() + dir * (r.size() * 0.5f);
    Selectable* best = nullptr;
    float bestScore = 0.0f;
    for (Selectable* s : UiRaycaster::selectables()) {
        if (s == this || !s->isInteractable() || s->navigation == Navigation::None) continue;
        auto* sr = s->gameObject().getComponent<RectTransform>();
        if (!sr) continue;
        glm::vec2 to = sr->screenRect().center() - from;
        float along = glm::dot(dir, to);
        // Skipping what is level or behind also keeps a zero distance out of the division below.
        if (along <= 0.0f) continue;
        // Favour what lies straight ahead and near: the cosine over the distance.
        float score = along / glm::dot(to, to);
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    return best;
}

Selectable* Selectable::findSelectableOnUp() const { return find({0, 1}, selectOnUp); }
Selectable* Selectable::findSelectableOnDown() const { return find({0, -1}, selectOnDown); }
Selectable* Selectable::findSelectableOnLeft() const { return find({-1, 0}, selectOnLeft); }
Selectable* Selectable::findSelectableOnRight() const { return find({1, 0}, selectOnRight); }

void Selectable::remapReferences(const CopyContext& ctx) {
    selectOnUp = ctx.map(selectOnUp);
    selectOnDown = ctx.map(selectOnDown);
    selectOnLeft = ctx.map(selectOnLeft);
    selectOnRight = ctx.map(selectOnRight);
}

}  // namespace engine
