#pragma once

#include "engine/core/Component.h"
#include "engine/render/Color.h"

namespace engine {

// Something the UI draws in its element's rectangle (Image, Text, Icon).
class Graphic : public Component {
public:
    Color color = Color::hex(0xFFFFFF);
    bool raycastTarget = true;  // whether it catches the pointer (and blocks what lies below)

    static bool groupInteractable(const GameObject& object);
};

}  // namespace engine
