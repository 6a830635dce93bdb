/*
 * Computes where a UI element lies by walking up its parents. Each rectangle is derived from the
 * parent's layout rectangle, and the recursion ends at a root canvas, at a backdrop stretched over
 * one, or where no RectTransform lies above. Results are in canvas units first; the screen
 * variants then apply the root canvas's scale and pixel offset. Nothing is cached here, so a
 * changed field or canvas size shows in the next call.
 */
#include "engine/ui/RectTransform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EdgeStrip.h"

namespace engine {

void RectTransform::stretch() {
    anchorMin = glm::vec2(0.0f);
    anchorMax = glm::vec2(1.0f);
    sizeDelta = glm::vec2(0.0f);
    anchoredPosition = glm::vec2(0.0f);
}

Canvas* RectTransform::rootCanvas() const {
    Canvas* found = nullptr;
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        if (auto* c = o->getComponent<Canvas>()) found = c;
    return found;
}

float RectTransform::scaleFactor() const {
    Canvas* c = rootCanvas();
    return c ? c->scaleFactor() : 1.0f;
}

// Matching layouts are merged field by field in list order, so an earlier match keeps the values a
// later one leaves unset. With ranges [0, 600) and [600, infinity), a width of 600 takes only the
// second.
RectTransform::Placement RectTransform::placement() const {
    Placement p{anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition};
    if (layouts.empty()) return p;
    const Canvas* canvas = rootCanvas();
    if (!canvas) return p;
    const glm::vec2 room = canvas->contentRect().size();
    for (const Layout& l : layouts) {
        if (room.x < l.minWidth || room.x >= l.maxWidth || room.y >= l.maxHeight) continue;
        if (l.anchorMin) p.anchorMin = *l.anchorMin;
        if (l.anchorMax) p.anchorMax = *l.anchorMax;
        if (l.pivot) p.pivot = *l.pivot;
        if (l.sizeDelta) p.sizeDelta = *l.sizeDelta;
        if (l.anchoredPosition) p.anchoredPosition = *l.anchoredPosition;
    }
    return p;
}

bool RectTransform::isScreenBackdrop() const {
    const Placement p = placement();
    // The pivot is not compared, because with no extra size or offset it does not change the
    // rectangle.
    if (p.anchorMin != glm::vec2(0.0f) || p.anchorMax != glm::vec2(1.0f) || p.sizeDelta != glm::vec2(0.0f) ||
        p.anchoredPosition != glm::vec2(0.0f))
        return false;
    const RectTransform* parentRect = above(gameObject());
    if (!parentRect) return false;
    auto* canvas = parentRect->gameObject().getComponent<Canvas>();
    return canvas && canvas->isRootCanvas();
}

UiRect RectTransform::layoutRect() const {
    if (auto* canvas = gameObject().getComponent<Canvas>(); canvas && canvas->isRootCanvas()) return canvas->contentRect();
    // A backdrop has a root canvas above it, so rootCanvas() cannot be null here.
    if (isScreenBackdrop()) return rootCanvas()->contentRect();
    return canvasRect();
}

UiRect RectTransform::canvasRect() const {
    const GameObject& self = gameObject();
    if (auto* canvas = self.getComponent<Canvas>(); canvas && canvas->isRootCanvas())
        return UiRect{glm::vec2(0.0f), canvas->canvasSize()};
    // The backdrop itself covers the full canvas, while its children go through layoutRect() and
    // stay in the content area.
    if (isScreenBackdrop()) return UiRect{glm::vec2(0.0f), rootCanvas()->canvasSize()};
    UiRect parent;
    const RectTransform* parentRect = above(self);
    if (parentRect) {
        auto* canvas = gameObject().getComponent<EdgeStrip>() ? parentRect->gameObject().getComponent<Canvas>() : nullptr;
        parent = canvas && canvas->isRootCanvas() ? canvas->stripRect(self) : parentRect->layoutRect();
    } else {
        Canvas* c = rootCanvas();
        parent = UiRect{glm::vec2(0.0f), c ? c->canvasSize() : Canvas::screenSize()};
    }
    const Placement p = placement();
    glm::vec2 psize = parent.size();
    glm::vec2 aMin = parent.min + p.anchorMin * psize;
    glm::vec2 aMax = parent.min + p.anchorMax * psize;
    glm::vec2 size = (aMax - aMin) + p.sizeDelta;
    // The pivot is applied to the anchors' span here and to the element's own size below. For a
    // parent from 0 to 400, anchors 0 and 1, sizeDelta -40, pivot 0.5 and anchoredPosition 10, the
    // size is 360, the pivot point 210, and the element runs from 30 to 390.
    glm::vec2 pivotPos = aMin + (aMax - aMin) * p.pivot + p.anchoredPosition;
    UiRect r;
    r.min = pivotPos - p.pivot * size;
    r.max = r.min + size;
    return r;
}

UiRect RectTransform::screenRect() const {
    UiRect r = canvasRect().scaled(scaleFactor());
    if (Canvas* c = rootCanvas()) {
        // screenOffset is in pixels, so it is added after scaling.
        r.min += c->screenOffset;
        r.max += c->screenOffset;
    }
    return r;
}

glm::mat4 RectTransform::contentToScreen() const {
    float s = scaleFactor();
    // Read from the right: undo this object's own world transform, scale canvas units to pixels,
    // then move the origin to the pivot.
    return glm::translate(glm::mat4(1.0f), glm::vec3(screenPivot(), 0.0f)) * glm::scale(glm::mat4(1.0f), glm::vec3(s)) *
           gameObject().transform().worldToLocal();
}

const RectTransform* RectTransform::above(const GameObject& object) {
    for (const GameObject* p = object.parent(); p; p = p->parent())
        if (auto* r = p->getComponent<RectTransform>()) return r;
    return nullptr;
}

glm::vec2 RectTransform::screenPivot() const {
    UiRect r = screenRect();
    return r.min + r.size() * placement().pivot;
}

}  // namespace engine
