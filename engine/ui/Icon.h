#pragma once

#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/Theme.h"

namespace engine {

// A line icon, centred in its element, in its colour: the strokes registered under its name in
// IconRegistry.
class Icon : public Graphic {
public:
    Icon() {
        color = Theme::current().textPrimary;
        raycastTarget = false;
    }
    std::string icon = "help";
    float size = Theme::current().iconSize;        // canvas units
    float stroke = Theme::current().iconStroke;    // canvas units
};

}  // namespace engine
