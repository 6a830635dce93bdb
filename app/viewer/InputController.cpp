/*
 * Button handlers that look up the viewer's controller on the main camera at each call and pass
 * the request on, doing nothing when it is absent. Undo and reset change the model first, then
 * refresh the buttons from the state that leaves, and drop the highlight last.
 */
#include "app/viewer/InputController.h"

#include "app/core/ScenesManager.h"
#include "app/viewer/ClickEvent.h"
#include "app/viewer/RuntimeController.h"
#include "engine/core/GameObject.h"

namespace {

RuntimeController* controller() {
    engine::GameObject* camera = engine::GameObject::find("Main Camera");
    return camera ? camera->getComponent<RuntimeController>() : nullptr;
}

void deselect() {
    if (ClickEvent* picking = ClickEvent::ofMainCamera()) picking->deselectParts();
}

}  // namespace

void InputController::undoMemento() {
    if (RuntimeController* rc = controller()) {
        rc->UndoMemento();
        rc->SetBackAndResetVisibility();
    }
    // Runs even without a controller. It clears the highlight only: deselectParts leaves
    // correctParent and the info card as they are.
    deselect();
}

void InputController::resetMachine() {
    if (RuntimeController* rc = controller()) {
        rc->ResetViewer();
        rc->SetBackAndResetVisibility();
    }
    deselect();
}

void InputController::toggleXray() {
    if (RuntimeController* rc = controller()) rc->setXray(!rc->xray());
}

void InputController::changeToBasketScene() {
    if (ScenesManager::SM) ScenesManager::SM->changeToScene(Scenes::basket);
}
