#include "app/viewer/Tooltip.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiRaycaster.h"

using engine::Input;

void Tooltip::start() {
    if (engine::GameObject* hint = gameObject().findChild("Tooltip")) hint->setActive(false);
}

void Tooltip::update() {
    engine::GameObject* hint = gameObject().findChild("Tooltip");
    if (!hint) return;
    const bool desktop = engine::Engine::current().platform().family() == engine::PlatformFamily::Desktop && !Input::touchDevice();
    const auto& in = Input::state();
    const bool pressed = in.held[0] || in.held[1] || in.held[2];
    const engine::Selectable* under = desktop && !pressed ? engine::UiRaycaster::selectableAt(Input::mousePosition()) : nullptr;
    if (!under || &under->gameObject() != &gameObject()) {
        rested_ = 0.0f;
        if (hint->activeSelf()) hint->setActive(false);
        return;
    }
    rested_ += engine::Time::deltaTime();
    if (rested_ >= kDelay && !hint->activeSelf()) hint->setActive(true);
}
