#pragma once

#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/Theme.h"

namespace engine {

// A text label drawn in DejaVu Sans (found under /usr/share/fonts at run time) inside its
// element's rectangle. Sizes are canvas units; drawing never goes below the theme's minTextSize.
class Text : public Graphic {
public:
    enum class Alignment { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

    Text() {
        color = Theme::current().textPrimary;
        raycastTarget = false;  // labels let taps through to the control they name
    }

    std::string text;
    float fontSize = Theme::current().bodySize;
    bool bold = false;
    Alignment alignment = Alignment::UpperLeft;
    bool wrap = true;  // break lines at the rectangle's width
    // With wrap: at most this many lines (0: as many as the text needs); the last one shown ends
    // in an ellipsis when text is left over. A line that does not fit is always cut with one.
    int maxLines = 0;

    float horizontalFraction() const;  // 0 left, 0.5 centre, 1 right
    float verticalFraction() const;    // 0 top, 0.5 middle, 1 bottom
};

}  // namespace engine
