#pragma once

#include "engine/core/Component.h"
#include "engine/render/Color.h"

namespace engine {

// Something the UI draws in its element's rectangle (Image, Text, Icon).
class Graphic : public Component {
public:
    Color color = Color::hex(0xFFFFFF);
    bool raycastTarget = true;  // whether it catches the pointer (and blocks what lies below)

    // The product of the CanvasGroup alphas above (and on) this object.
    static float groupAlpha(const GameObject& object);
    // Whether every CanvasGroup above lets the pointer hit this object.
    static bool groupBlocksRaycasts(const GameObject& object);
    static bool groupInteractable(const GameObject& object);
};

}  // namespace engine
