#include "app/viewer/Tooltip.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRaycaster.h"

using engine::Input;

namespace {

// Whether the UI's hit test at p could name this control: only a hit on the control or on
// something below it (whose rectangle holds p), or the control's grown hit area. The hit test
// walks every canvas of the scene and runs every frame for each hint; most frames the pointer
// is nowhere near the control, and this answers them from a few rectangles.
bool mayBeUnder(engine::GameObject& control, glm::vec2 p) {
    for (auto* s : control.getComponents<engine::Selectable>())
        if (s->enabled() && s->hitRect().contains(p)) return true;
    return !control.visitSubtree(
        [&](engine::GameObject& o) {
            const auto* rect = o.getComponent<engine::RectTransform>();
            return rect && rect->containsScreenPoint(p) ? engine::GameObject::Walk::Stop : engine::GameObject::Walk::Into;
        },
        true);
}

}  // namespace

void Tooltip::start() {
    if (engine::GameObject* hint = gameObject().findChild("Tooltip")) hint->setActive(false);
}

void Tooltip::update() {
    engine::GameObject* hint = gameObject().findChild("Tooltip");
    if (!hint) return;
    const bool desktop = engine::Engine::current().platform().family() == engine::PlatformFamily::Desktop && !Input::touchDevice();
    const auto& in = Input::state();
    const bool pressed = in.held[0] || in.held[1] || in.held[2];
    const glm::vec2 p = Input::mousePosition();
    const engine::Selectable* under =
        desktop && !pressed && mayBeUnder(gameObject(), p) ? engine::UiRaycaster::selectableAt(p) : nullptr;
    if (!under || &under->gameObject() != &gameObject()) {
        rested_ = 0.0f;
        if (hint->activeSelf()) hint->setActive(false);
        return;
    }
    rested_ += engine::Time::deltaTime();
    if (rested_ >= kDelay && !hint->activeSelf()) hint->setActive(true);
}
