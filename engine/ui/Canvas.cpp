/*
 * Turns the platform's pixel size, density and insets into canvas units. canvasSize and safeRect
 * both divide pixels by scaleFactor, and each call asks the platform afresh, so nothing here needs
 * updating when the screen changes size.
 */
#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Platform.h"
#include "engine/ui/Theme.h"

namespace engine {

glm::vec2 Canvas::screenSize() {
    if (!Engine::exists()) return Theme::referencePortrait;
    glm::ivec2 s = Engine::current().platform().screenSize();
    // At least one pixel each way, so an empty window cannot lead to a zero scale, which
    // canvasSize divides by.
    return glm::vec2(std::max(s.x, 1), std::max(s.y, 1));
}

glm::vec2 Canvas::effectiveReference() const {
    if (referenceResolution.x > 0 && referenceResolution.y > 0) return referenceResolution;
    glm::vec2 s = screenSize();
    return s.x > s.y ? Theme::referenceLandscape : Theme::referencePortrait;
}

float Canvas::scaleFactor() const {
    glm::vec2 s = screenSize();
    float density = Engine::exists() ? Engine::current().platform().dpiScale() * kPointsPerUnit : 1.0f;
    if (!(density > 0.0f)) density = 1.0f;
    // The room the scenes are made for: the reference's width and most of its height, shrunk
    // into when a small screen at its density would not hold it.
    glm::vec2 ref = effectiveReference();
    glm::vec2 minimum(ref.x, ref.y * kMinimumHeightShare);
    float fit = std::min(s.x / minimum.x, s.y / minimum.y);
    // On 1080 x 2400 pixels at a dpiScale of 3, density is 1.1 but fit is min(1080 / 1080, 2400 /
    // 1536) = 1, so the scale is 1.
    return std::min(density, fit);
}

glm::vec2 Canvas::canvasSize() const { return screenSize() / scaleFactor(); }

UiRect Canvas::safeRect() const {
    glm::vec2 size = canvasSize();
    if (!Engine::exists()) return UiRect{glm::vec2(0.0f), size};
    ScreenInsets in = Engine::current().platform().safeAreaInsets();
    float s = scaleFactor();
    UiRect r{glm::vec2(in.left, in.bottom) / s, size - glm::vec2(in.right, in.top) / s};
    // Insets larger than the screen give an empty rectangle, not an inverted one.
    r.max = glm::max(r.max, r.min);
    return r;
}

bool Canvas::displayOff(const GameObject& o) {
    const Canvas* c = o.getComponent<Canvas>();
    return c && !c->enabled();
}

bool Canvas::isRootCanvas() const {
    // A disabled canvas further up still counts.
    for (const GameObject* o = gameObject().parent(); o; o = o->parent())
        if (o->getComponent<Canvas>()) return false;
    return true;
}

}  // namespace engine
