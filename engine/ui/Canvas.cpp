#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Platform.h"
#include "engine/ui/EdgeStrip.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Theme.h"

namespace engine {
namespace {

std::vector<Canvas*>& registry() {
    static std::vector<Canvas*> canvases;
    return canvases;
}

}  // namespace

Canvas::Canvas() { registry().push_back(this); }

Canvas::Canvas(const Canvas& other)
    : Component(other),
      referenceResolution(other.referenceResolution),
      matchWidthOrHeight(other.matchWidthOrHeight),
      sortingOrder(other.sortingOrder),
      screenOffset(other.screenOffset) {
    registry().push_back(this);
}

Canvas::~Canvas() {
    auto& canvases = registry();
    if (auto it = std::find(canvases.begin(), canvases.end(), this); it != canvases.end()) {
        *it = canvases.back();
        canvases.pop_back();
    }
}

const std::vector<Canvas*>& Canvas::all() { return registry(); }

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

namespace {

// The canvas units a strip holds from its edge: its height and its gap to the edge.
float stripRoom(const GameObject& o) {
    const auto* rect = o.getComponent<RectTransform>();
    return rect ? std::max(0.0f, rect->sizeDelta.y + std::abs(rect->anchoredPosition.y)) : 0.0f;
}

// Takes the room of the active strips among the canvas's children from the rectangle: every
// strip, or (from) only those after it in the file, which lie nearer the edge.
UiRect withoutStrips(const GameObject& canvas, UiRect r, const GameObject* from) {
    bool counting = from == nullptr;
    for (const auto& child : canvas.children()) {
        if (child.get() == from) {
            counting = true;
            continue;
        }
        const auto* strip = child->getComponent<EdgeStrip>();
        if (!counting || !strip || !strip->enabled() || !child->activeSelf()) continue;
        if (strip->edge == EdgeStrip::Edge::Top) r.max.y -= stripRoom(*child);
        else r.min.y += stripRoom(*child);
    }
    r.max.y = std::max(r.max.y, r.min.y);
    return r;
}

}  // namespace

UiRect Canvas::contentRect() const { return withoutStrips(gameObject(), safeRect(), nullptr); }

UiRect Canvas::stripRect(const GameObject& strip) const {
    const auto* own = strip.getComponent<EdgeStrip>();
    UiRect r = withoutStrips(gameObject(), safeRect(), &strip);
    if (!own) return r;
    // Only the strips on its own edge move it.
    const UiRect safe = safeRect();
    if (own->edge == EdgeStrip::Edge::Top) r.min.y = safe.min.y;
    else r.max.y = safe.max.y;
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
