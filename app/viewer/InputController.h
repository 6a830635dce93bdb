#pragma once

#include "engine/core/Component.h"

// The viewer's undo, reset and basket buttons.
class InputController : public engine::Component {
public:
    void undoMemento();
    void resetMachine();
    void changeToBasketScene();
};
