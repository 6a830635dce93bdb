#pragma once

#include "engine/core/Component.h"

// The viewer's undo, reset and basket buttons; undo and reset also clear the selection.
class InputController : public engine::Component {
public:
    void undoMemento();
    void resetMachine();
    // The tools tray's "X-ray": switches x-ray on or off for the visit.
    void toggleXray();
    void changeToBasketScene();
};
