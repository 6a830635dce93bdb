/*
 * Maps a pointer's horizontal position to a value and reports changes. Presses and drags share one
 * path that ends in setValue(), where the limits, rounding and change check apply.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

float Slider::constrain(float v) const {
    // The limits may be given in reverse, but std::clamp needs them in order.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}


void Slider::setValue(float v) {
    float next = constrain(v);
    // Drags that round to the current whole number fire nothing.
    if (next == value()) return;
    value_ = next;
    onValueChanged.invoke(value_);
}

float Slider::normalizedValue() const {
    if (maxValue == minValue) return 0.0f;
    return std::clamp((value() - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::setFromPointer(glm::vec2 p) {
    if (!isInteractable()) return;
    auto* rect = gameObject().getComponent<RectTransform>();
    if (!rect) return;
    UiRect r = rect->screenRect();
    // With a rectangle from 100 to 300, x = 150 gives 0.25.
    float t = r.size().x > 0 ? std::clamp((p.x - r.min.x) / r.size().x, 0.0f, 1.0f) : 0.0f;
    setValue(minValue + t * (maxValue - minValue));
}

void Slider::pointerDown(glm::vec2 p) {
    // The base call sets pressed_, which pointerDrag() requires.
    Selectable::pointerDown(p);
    setFromPointer(p);
}

void Slider::pointerDrag(glm::vec2 p) {
    if (pressed_) setFromPointer(p);
}

void Slider::remapReferences(const CopyContext& ctx) {
    Selectable::remapReferences(ctx);
    onValueChanged.remap(ctx);
}

}  // namespace engine
