/*
 * Scrolls by moving the content's anchoredPosition; no scroll offset is stored, and the position
 * is worked out from the content's and viewport's canvas rectangles when asked for. Both ways of
 * scrolling end in clamp(), which undoes any overshoot. With y pointing up, moving the content up
 * reveals its lower part.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>

#include "engine/core/CopyContext.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform* ScrollRect::contentRect() const {
    GameObject* o = content.get();
    if (!o) o = gameObject().findChild("Content");
    return o ? o->getComponent<RectTransform>() : nullptr;
}

void ScrollRect::scrollByPixels(glm::vec2 delta) {
    RectTransform* c = contentRect();
    auto* self = gameObject().getComponent<RectTransform>();
    if (!c || !self) return;
    // At a scale factor of 2, a 30-pixel drag moves the content 15 units.
    glm::vec2 units = delta / self->scaleFactor();
    if (!horizontal) units.x = 0;
    if (!vertical) units.y = 0;
    c->anchoredPosition += units;
    clamp();
}

void ScrollRect::clamp() {
    RectTransform* c = contentRect();
    auto* self = gameObject().getComponent<RectTransform>();
    if (!c || !self) return;
    UiRect cr = c->canvasRect(), v = self->canvasRect();
    glm::vec2 shift(0.0f);
    if (vertical) {
        // Content that fits is pinned to the top, tested first so the bottom rule cannot pull it
        // down. For a viewport from 0 to 100 and content from -150 to 80, the shift is 20.
        if (cr.size().y <= v.size().y || cr.max.y < v.max.y) shift.y = v.max.y - cr.max.y;  // no gap above
        else if (cr.min.y > v.min.y) shift.y = v.min.y - cr.min.y;                         // no gap below
    }
    if (horizontal) {
        // Here the start is the left edge, so content that fits is pinned there.
        if (cr.size().x <= v.size().x || cr.min.x > v.min.x) shift.x = v.min.x - cr.min.x;
        else if (cr.max.x < v.max.x) shift.x = v.max.x - cr.max.x;
    }
    c->anchoredPosition += shift;
}

float ScrollRect::verticalNormalizedPosition() const {
    RectTransform* c = contentRect();
    auto* self = gameObject().getComponent<RectTransform>();
    if (!c || !self) return 1.0f;
    UiRect cr = c->canvasRect(), v = self->canvasRect();
    float range = cr.size().y - v.size().y;
    // Content that fits has nothing to scroll, and a zero range must not reach the division.
    if (range <= 0.0f) return 1.0f;
    // With the content's top 50 above the viewport's and a range of 200, this gives 0.75.
    return std::clamp(1.0f - (cr.max.y - v.max.y) / range, 0.0f, 1.0f);
}

void ScrollRect::setVerticalNormalizedPosition(float position) {
    RectTransform* c = contentRect();
    auto* self = gameObject().getComponent<RectTransform>();
    if (!c || !self) return;
    UiRect cr = c->canvasRect(), v = self->canvasRect();
    float range = std::max(cr.size().y - v.size().y, 0.0f);
    // The inverse of the getter: 0.75 with a range of 200 puts the content's top 50 above the
    // viewport's.
    float wantedTop = v.max.y + (1.0f - std::clamp(position, 0.0f, 1.0f)) * range;
    c->anchoredPosition.y += wantedTop - cr.max.y;
    clamp();
}

void ScrollRect::remapReferences(const CopyContext& ctx) { content = ctx.map(content); }

}  // namespace engine
