#include "app/camera/SpeedSettingsLayout.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Platform.h"
#include "engine/input/Input.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using engine::GameObject;

namespace {

// Offsets of the two panels (full-canvas rects whose rows sit at fixed heights below the top):
// the gesture set's title sits at 216 below the top as laid out, the camera set's divider at 904.
constexpr float kGesturesAtTop = 0.0f;
constexpr float kCameraBelowGestures = -40.0f;  // under the disclosure that follows the gestures
constexpr float kCameraAtTop = 756.0f;
constexpr float kGesturesBelowCamera = -832.0f;
constexpr float kDisclosureBelowGestures = -908.0f;
constexpr float kDisclosureBelowCamera = -952.0f;

void place(GameObject* panel, float y, bool shown) {
    if (!panel) return;
    if (auto* rect = panel->getComponent<engine::RectTransform>()) rect->anchoredPosition.y = y;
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
    if (touch_) {
        place(gestures, kGesturesAtTop, true);
        place(camera, kCameraBelowGestures, otherShown_);
    } else {
        place(camera, kCameraAtTop, true);
        place(gestures, kGesturesBelowCamera, otherShown_);
    }
    // The line between the sets only when both show.
    if (GameObject* divider = GameObject::find("CameraSettings/PanelDivider")) divider->setActive(touch_);
    GameObject* button = GameObject::find("OtherSpeeds");
    if (!button) return;
    if (auto* rect = button->getComponent<engine::RectTransform>())
        rect->anchoredPosition.y = touch_ ? kDisclosureBelowGestures : kDisclosureBelowCamera;
    const char* key = touch_ ? (otherShown_ ? "settings.hideMouseSpeeds" : "settings.showMouseSpeeds")
                             : (otherShown_ ? "settings.hideTouchSpeeds" : "settings.showTouchSpeeds");
    if (GameObject* label = button->findChild("Label"))
        if (auto* text = label->getComponent<engine::Text>()) text->show({key, {}});
}
