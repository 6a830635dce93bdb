#include "engine/ui/Canvas.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Theme.h"

namespace engine {

glm::vec2 Canvas::screenSize() {
    if (!Engine::exists()) return Theme::referencePortrait;
    glm::ivec2 s = Engine::current().platform().screenSize();
    return glm::vec2(std::max(s.x, 1), std::max(s.y, 1));
}

glm::vec2 Canvas::effectiveReference() const {
    if (referenceResolution.x > 0 && referenceResolution.y > 0) return referenceResolution;
    glm::vec2 s = screenSize();
    return s.x > s.y ? Theme::referenceLandscape : Theme::referencePortrait;
}

float Canvas::scaleFactor() const {
    glm::vec2 s = screenSize();
    glm::vec2 ref = effectiveReference();
    float logW = std::log2(s.x / ref.x), logH = std::log2(s.y / ref.y);
    return std::exp2(logW + (logH - logW) * std::clamp(matchWidthOrHeight, 0.0f, 1.0f));
}

glm::vec2 Canvas::canvasSize() const { return screenSize() / scaleFactor(); }

bool Canvas::displayOff(const GameObject& o) {
    const Canvas* c = o.getComponent<Canvas>();
    return c && !c->enabled();
}

bool Canvas::isRootCanvas() const {
    for (const GameObject* o = gameObject().parent(); o; o = o->parent())
        if (o->getComponent<Canvas>()) return false;
    return true;
}

}  // namespace engine
