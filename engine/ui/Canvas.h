#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

namespace engine {

// The root of a UI tree, drawn over the 3D scene. A root canvas scales its content from a
// reference resolution to the screen (like a scaler that matches width or height by a blend).
class Canvas : public Component {
public:
    // Zero: by the screen's orientation, 1080 x 1920 in portrait, 1920 x 1080 in landscape.
    glm::vec2 referenceResolution{0.0f};
    // 0 matches the width, 1 the height; between, a logarithmic blend.
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;  // higher draws later (on top) and is hit first

    // Canvas units to pixels for the current screen.
    float scaleFactor() const;
    // The canvas size in canvas units (the screen size divided by the scale factor).
    glm::vec2 canvasSize() const;
    glm::vec2 effectiveReference() const;
    bool isRootCanvas() const;

    // True when the object carries a canvas whose display is switched off (the component
    // disabled): its subtree is neither drawn nor hit, while the object stays active and can
    // still be found by name.
    static bool displayOff(const GameObject& o);

    // The screen size in pixels of the running engine (1080 x 1920 without one).
    static glm::vec2 screenSize();
};

}  // namespace engine
