#include "app/camera/SpeedSettingsLayout.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Platform.h"
#include "engine/input/Input.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"

using engine::GameObject;

namespace {

// Folds a panel away or shows it; the page's layout gives a folded panel no room.
void fold(GameObject* panel, bool shown) {
    if (!panel) return;
    auto* group = panel->getComponent<engine::CanvasGroup>();
    if (!group) group = &panel->addComponent<engine::CanvasGroup>();
    group->alpha = shown ? 1.0f : 0.0f;
    group->blocksRaycasts = shown;
    group->interactable = shown;
}

}  // namespace

bool SpeedSettingsLayout::touchInput() {
    return engine::Engine::current().platform().family() != engine::PlatformFamily::Desktop || engine::Input::touchDevice();
}

void SpeedSettingsLayout::start() {
    touch_ = touchInput();
    apply();
}

void SpeedSettingsLayout::toggleOtherSpeeds() {
    otherShown_ = !otherShown_;
    apply();
}

void SpeedSettingsLayout::apply() {
    GameObject* gestures = GameObject::find("Navigation");
    GameObject* camera = GameObject::find("CameraSettings");
    GameObject* button = GameObject::find("OtherSpeeds");
    // The page stacks its sections in order: this device's set first, then the disclosure, then
    // the other set (when shown) and what follows.
    GameObject* first = touch_ ? gestures : camera;
    GameObject* second = touch_ ? camera : gestures;
    if (first && button && second) {
        first->setSiblingIndex(0);
        button->setSiblingIndex(1);
        second->setSiblingIndex(2);
    }
    fold(first, true);
    fold(second, otherShown_);
    // The line between the sets only when both show.
    if (GameObject* divider = GameObject::find("CameraSettings/PanelDivider")) divider->setActive(touch_);
    if (!button) return;
    const char* key = touch_ ? (otherShown_ ? "settings.hideMouseSpeeds" : "settings.showMouseSpeeds")
                             : (otherShown_ ? "settings.hideTouchSpeeds" : "settings.showTouchSpeeds");
    if (GameObject* label = button->findChild("Label"))
        if (auto* text = label->getComponent<engine::Text>()) text->show({key, {}});
}
