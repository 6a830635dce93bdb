#include "app/viewer/ViewerKeys.h"

#include "app/camera/CameraMovement.h"
#include "app/viewer/ClickEvent.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/UiRaycaster.h"

void ViewerKeys::update() {
    const auto& keys = engine::Input::state().keys;
    if (keys.empty()) return;
    if (engine::GameObject* selected = engine::EventSystem::selectedObject())
        if (auto* field = selected->getComponent<engine::InputField>(); field && field->isFocused()) return;
    // A dialog or overlay across the view (the demo notice, "nothing found") takes the keys from
    // the model, as it takes a drag: the UI catches the pointer all across the view's middle.
    const glm::vec2 screen = engine::Canvas::screenSize();
    bool covered = true;
    for (float x : {0.25f, 0.5f, 0.75f}) covered = covered && !engine::UiRaycaster::hitsAt(glm::vec2(screen.x * x, screen.y * 0.5f)).empty();
    if (covered) return;
    engine::GameObject* camera = engine::GameObject::find("Main Camera");
    auto* orbit = camera ? camera->getComponent<CameraMovement>() : nullptr;
    for (engine::Key k : keys) {
        switch (k) {
            case engine::Key::F:
            case engine::Key::Home:
                if (ClickEvent* click = ClickEvent::ofMainCamera()) click->fitView();
                break;
            case engine::Key::Plus:
                if (orbit) orbit->zoomNotches(1.0f);
                break;
            case engine::Key::Minus:
                if (orbit) orbit->zoomNotches(-1.0f);
                break;
            // The arrows turn the model as a drag that way does.
            case engine::Key::Left:
                if (orbit) orbit->orbitSteps({-1.0f, 0.0f});
                break;
            case engine::Key::Right:
                if (orbit) orbit->orbitSteps({1.0f, 0.0f});
                break;
            case engine::Key::Up:
                if (orbit) orbit->orbitSteps({0.0f, 1.0f});
                break;
            case engine::Key::Down:
                if (orbit) orbit->orbitSteps({0.0f, -1.0f});
                break;
            default: break;
        }
    }
}
