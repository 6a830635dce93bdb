#pragma once

#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/Theme.h"

namespace engine {

// A line icon drawn by the app as simple strokes, centred in its element, in its colour:
// "eye", "eyeClosed", "search", "undo", "reset", "basket", "help", "back", "close", "phone",
// "plus", "minus", "check", "spinner" (turns while shown), "machine", "settings", "isolate",
// "tree", "home" (a house: back to the start), "fit" (arrows to the corners: all in view),
// "measure" (a ruler), "explode" (pieces pushed apart), "focus" (cross hairs), "size" (a box with
// its dimensions).
class Icon : public Graphic {
public:
    Icon() {
        color = Theme::textPrimary;
        raycastTarget = false;
    }
    std::string icon = "help";
    float size = Theme::iconSize;        // canvas units
    float stroke = Theme::iconStroke;    // canvas units

    static bool known(const std::string& name);
};

}  // namespace engine
