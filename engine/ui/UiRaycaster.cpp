#include "engine/ui/UiRaycaster.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

namespace engine {
namespace {

// The place of an enabled canvas in the scene's depth-first order (sibling indices from its
// root down), when it is a root canvas there: it and every object above it active, no enabled
// canvas above it (nested canvases belong to that one). None otherwise.
std::optional<std::vector<int>> rootCanvasPlace(Canvas& canvas, const Scene& scene) {
    GameObject* o = &canvas.gameObject();
    if (!canvas.enabled() || o->getComponent<Canvas>() != &canvas) return std::nullopt;
    std::vector<int> place;
    GameObject* top = o;
    for (GameObject* p = o; p; p = p->parent()) {
        if (!p->activeSelf()) return std::nullopt;
        if (p != o)
            if (auto* above = p->getComponent<Canvas>(); above && above->enabled()) return std::nullopt;
        place.push_back(p->siblingIndex());
        top = p;
    }
    const auto& roots = scene.roots();
    const auto at = static_cast<std::size_t>(place.back());
    if (top->scene() != &scene || at >= roots.size() || roots[at].get() != top) return std::nullopt;
    std::reverse(place.begin(), place.end());
    return place;
}

// False for a subtree the pointer passes through (hidden or not blocking).
bool groupLetsHit(const GameObject& o) {
    if (Canvas::displayOff(o)) return false;
    for (auto* g : o.getComponents<CanvasGroup>())
        if (g->enabled() && (g->alpha <= 0.0f || !g->blocksRaycasts)) return false;
    return true;
}

// Ignores blocksRaycasts, unlike groupLetsHit(): controls the pointer passes through are still
// visible and stay listed.
bool groupVisible(const GameObject& o) {
    if (Canvas::displayOff(o)) return false;
    for (auto* g : o.getComponents<CanvasGroup>())
        if (g->enabled() && g->alpha <= 0.0f) return false;
    return true;
}

// An enabled Selectable or ScrollRect catches the pointer even without a raycast-target graphic.
bool catchesPointer(const GameObject& o) {
    for (const auto& c : o.components()) {
        if (!c->enabled()) continue;
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->raycastTarget) return true;
        if (dynamic_cast<Selectable*>(c.get()) || dynamic_cast<ScrollRect*>(c.get())) return true;
    }
    return false;
}

// Children are tested even when the point misses their parent, since they may stick out of it;
// only an enabled RectMask cuts them off.
void collectHits(GameObject& o, glm::vec2 p, std::vector<GameObject*>& out) {
    if (!o.activeSelf() || !groupLetsHit(o)) return;
    auto* rect = o.getComponent<RectTransform>();
    bool inside = rect && rect->containsScreenPoint(p);
    if (inside && catchesPointer(o)) out.push_back(&o);
    if (auto* mask = o.getComponent<RectMask>(); mask && mask->enabled() && rect && !inside) return;  // clipped away
    for (const auto& child : o.children()) collectHits(*child, p, out);
}

void drawingOrder(GameObject& o, std::vector<GameObject*>& out) {
    if (!o.activeSelf()) return;
    out.push_back(&o);
    for (const auto& child : o.children()) drawingOrder(*child, out);
}

// Whether a press at p can reach o at all: every group above lets the pointer through and every
// mask above holds p.
bool reachable(const GameObject& o, glm::vec2 p) {
    for (const GameObject* a = &o; a; a = a->parent()) {
        if (!groupLetsHit(*a)) return false;
        if (auto* mask = a->getComponent<RectMask>(); mask && mask->enabled() && a != &o)
            if (auto* rect = a->getComponent<RectTransform>(); rect && !rect->containsScreenPoint(p)) return false;
    }
    return true;
}

void collectSelectables(GameObject& o, std::vector<Selectable*>& out) {
    if (!o.activeSelf() || !groupVisible(o)) return;
    for (auto* s : o.getComponents<Selectable>())
        if (s->enabled()) out.push_back(s);
    for (const auto& child : o.children()) collectSelectables(*child, out);
}

}  // namespace

std::vector<Canvas*> UiRaycaster::rootCanvases() {
    std::vector<Canvas*> out;
    Scene* scene = Scene::current();
    if (!scene) return out;
    // From the canvases that exist rather than a walk of the scene: a large machine's parts hold none.
    std::vector<std::pair<std::vector<int>, Canvas*>> found;
    for (Canvas* c : Canvas::all())
        if (auto place = rootCanvasPlace(*c, *scene)) found.emplace_back(std::move(*place), c);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    out.reserve(found.size());
    for (const auto& f : found) out.push_back(f.second);
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

std::vector<GameObject*> UiRaycaster::hitsAt(glm::vec2 p) {
    std::vector<GameObject*> out;
    for (Canvas* c : rootCanvases()) collectHits(c->gameObject(), p, out);
    std::reverse(out.begin(), out.end());
    return out;
}

Selectable* UiRaycaster::selectableAt(glm::vec2 p) {
    auto hits = hitsAt(p);
    GameObject* top = hits.empty() ? nullptr : hits.front();
    for (GameObject* o = top; o; o = o->parent())
        for (auto* s : o->getComponents<Selectable>())
            if (s->enabled()) return s;
    // No control under the finger: the nearest small one whose grown hit area holds p, when it
    // lies on top of what was hit (a dialog drawn over it still shields it).
    std::vector<GameObject*> order;
    for (Canvas* c : rootCanvases()) drawingOrder(c->gameObject(), order);
    auto place = [&](const GameObject* o) { return std::find(order.begin(), order.end(), o) - order.begin(); };
    const auto topPlace = top ? place(top) : -1;
    Selectable* best = nullptr;
    float bestDistance = 0.0f;
    for (Selectable* s : selectables()) {
        if (!s->hitRect().contains(p) || !reachable(s->gameObject(), p)) continue;
        if (top && place(&s->gameObject()) < topPlace) continue;
        const auto* rect = s->gameObject().getComponent<RectTransform>();
        const float distance = glm::length(rect->screenRect().center() - p);
        if (!best || distance < bestDistance) best = s, bestDistance = distance;
    }
    return best;
}

ScrollRect* UiRaycaster::scrollRectAt(glm::vec2 p) {
    auto hits = hitsAt(p);
    if (hits.empty()) return nullptr;
    for (GameObject* o = hits.front(); o; o = o->parent())
        if (auto* s = o->getComponent<ScrollRect>(); s && s->enabled()) return s;
    return nullptr;
}

// Controls that are not interactable are included too.
std::vector<Selectable*> UiRaycaster::selectables() {
    std::vector<Selectable*> out;
    for (Canvas* c : rootCanvases()) collectSelectables(c->gameObject(), out);
    return out;
}

}  // namespace engine
