#pragma once

#include <glm/glm.hpp>

#include "engine/render/Color.h"

namespace engine {

// The slots of a look: colours, type sizes, control sizes and radii, in canvas units of the
// reference canvas. The app fills them with its own look and hands it over with use() before its
// first scene; widgets read current() when they are made and drawn. Scene files reach the colours by
// name ("primary", "textSecondary", ...), the type sizes by name ("title", "heading", "body",
// "caption") and the control radius as "control".
struct Theme {
    Color background;
    Color surface;
    Color primary;
    Color onPrimary;
    Color textPrimary;
    Color textSecondary;
    Color error;
    Color success;
    Color divider;
    Color toggleOff;     // the track of a switched-off toggle
    Color overlay;       // darkens the screen behind a dialog
    Color viewerTop;     // the viewer's gradient
    Color viewerBottom;
    Color selection;     // what marks a selected part in the 3D view
    Color inverseSurface;  // the dark chip of a tooltip, toast or hint over the 3D view
    Color successTint;     // the light fill of a success badge
    Color focusRing;       // the ring around the control the keyboard has focused (a halo of surface inside it)

    float titleSize = 0.0f;
    float headingSize = 0.0f;
    float bodySize = 0.0f;
    float captionSize = 0.0f;
    float minTextSize = 0.0f;  // text is never drawn smaller

    float controlHeight = 0.0f;
    float cornerRadius = 0.0f;
    float edgePadding = 0.0f;
    float controlSpacing = 0.0f;
    float iconSize = 0.0f;
    float borderWidth = 0.0f;
    float iconStroke = 0.0f;
    float focusRingWidth = 0.0f;  // never under 2 pixels on screen
    float focusRingGap = 0.0f;    // between the control and its ring, filled with the halo
    float disabledAlpha = 1.0f;  // opacity of a disabled control
    float pressedShade = 1.0f;   // a pressed control's colour is multiplied by this

    glm::vec2 referencePortrait{0.0f};
    glm::vec2 referenceLandscape{0.0f};

    // The look in use.
    static const Theme& current();
    // Makes look the one in use and gives its colours their names for scene files (Color::parse).
    static void use(const Theme& look);
};

}  // namespace engine
