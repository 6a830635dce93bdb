#pragma once

#include "engine/core/Component.h"

// The request form's way back to the main menu.
class InputHandler_Price : public engine::Component {
public:
    void Call_GoToMenu();
};
