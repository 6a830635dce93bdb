#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"

namespace engine {

bool Graphic::groupInteractable(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent())
        for (auto* g : o->getComponents<CanvasGroup>())
            if (g->enabled() && (!g->interactable || g->alpha <= 0.0f)) return false;
    return true;
}

}  // namespace engine
