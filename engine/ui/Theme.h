#pragma once

#include <glm/glm.hpp>

#include "engine/render/Color.h"

namespace engine {

// The one look of the app: colours, type sizes, control sizes and radii, in canvas units of the
// reference canvas. Scene files reach the colours by name ("primary", "textSecondary", ...), the
// type sizes by name ("title", "heading", "body", "caption") and the control radius as "control";
// the templates under assets/prefabs/UI use only those names.
struct Theme {
    static constexpr Color background = Color::hex(0xF4F6F8);
    static constexpr Color surface = Color::hex(0xFFFFFF);
    static constexpr Color primary = Color::hex(0x1F5FAF);
    static constexpr Color onPrimary = Color::hex(0xFFFFFF);
    static constexpr Color textPrimary = Color::hex(0x1B1F24);
    static constexpr Color textSecondary = Color::hex(0x5B6570);
    static constexpr Color error = Color::rgb8(240, 52, 52);
    static constexpr Color success = Color::rgb8(113, 161, 93);
    static constexpr Color divider = Color::hex(0xDDE2E7);
    static constexpr Color toggleOff = Color::hex(0xB8C0C8);  // the track of a switched-off toggle
    static constexpr Color overlay = Color::rgb8(16, 20, 24, 150);  // darkens the screen behind a dialog
    static constexpr Color viewerTop = Color::hex(0xFFFFFF);        // the viewer's gradient
    static constexpr Color viewerBottom = Color::hex(0xD9DDE2);

    static constexpr float titleSize = 64.0f;
    static constexpr float headingSize = 48.0f;
    static constexpr float bodySize = 40.0f;
    static constexpr float captionSize = 32.0f;
    static constexpr float minTextSize = 28.0f;  // text is never drawn smaller

    static constexpr float controlHeight = 120.0f;  // 44 points
    static constexpr float cornerRadius = 24.0f;
    static constexpr float edgePadding = 48.0f;
    static constexpr float controlSpacing = 32.0f;
    static constexpr float iconSize = 64.0f;
    static constexpr float borderWidth = 3.0f;
    static constexpr float iconStroke = 6.0f;
    static constexpr float disabledAlpha = 0.4f;  // a disabled control is 40% opaque
    static constexpr float pressedShade = 0.82f;  // a pressed control's colour is darkened this much

    static constexpr glm::vec2 referencePortrait{1080.0f, 1920.0f};
    static constexpr glm::vec2 referenceLandscape{1920.0f, 1080.0f};

    // Gives the colours their names for scene files (Color::parse).
    static void defineColorNames();
};

}  // namespace engine
