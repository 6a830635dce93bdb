#include "app/viewer/InputController.h"

#include "app/core/ScenesManager.h"
#include "app/viewer/RuntimeController.h"
#include "engine/core/GameObject.h"

namespace {

RuntimeController* controller() {
    engine::GameObject* camera = engine::GameObject::find("Main Camera");
    return camera ? camera->getComponent<RuntimeController>() : nullptr;
}

}  // namespace

void InputController::undoMemento() {
    if (RuntimeController* rc = controller()) {
        rc->UndoMemento();
        rc->SetBackAndResetVisibility();
    }
}

void InputController::resetMachine() {
    if (RuntimeController* rc = controller()) {
        rc->ResetViewer();
        rc->SetBackAndResetVisibility();
    }
}

void InputController::changeToBasketScene() { ScenesManager::SM->changeToScene(Scenes::basket); }
