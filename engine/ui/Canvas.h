#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/UiRect.h"

namespace engine {

// The root of a UI tree, drawn over the 3D scene. A canvas unit is a fixed physical size
// (kPointsPerUnit density-independent points), so the UI keeps its size from screen to screen and
// a bigger screen shows more room; only where the screen is too small to hold the reference
// canvas's width (and most of its height) is everything shrunk to fit.
// Direct children of a root canvas are laid out in the safe area (clear of a notch or a home bar);
// a plain backdrop (an element stretched over its parent with no offsets) still covers the whole
// screen, and its own children are laid out in the safe area again. Active edge strips
// (EdgeStrip) take their room from that area first.
class Canvas : public Component {
public:
    Canvas();
    Canvas(const Canvas& other);
    Canvas& operator=(const Canvas&) = default;
    ~Canvas() override;

    // Every canvas that exists, in no order: the UI finds its root canvases among these instead
    // of walking the scene, which may hold a machine of a million parts.
    static const std::vector<Canvas*>& all();

    // 44 points for a 120-unit control, the touch size phones ask for.
    static constexpr float kPointsPerUnit = 44.0f / 120.0f;
    // A canvas keeps at least this share of the reference's height before it shrinks to fit.
    static constexpr float kMinimumHeightShare = 0.8f;

    // Zero: by the screen's orientation, 1080 x 1920 in portrait, 1920 x 1080 in landscape.
    glm::vec2 referenceResolution{0.0f};
    // Kept for scene files written for a scaler that blended width and height; no longer used.
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;  // higher draws later (on top) and is hit first
    // Moves a root canvas's content on the screen, in pixels: the UI module lifts it so that the
    // field being edited stays above the on-screen keyboard.
    glm::vec2 screenOffset{0.0f};

    // Canvas units to pixels for the current screen.
    float scaleFactor() const;
    // The canvas size in canvas units (the screen size divided by the scale factor).
    glm::vec2 canvasSize() const;
    // The safe area in canvas units (origin bottom left of the canvas).
    UiRect safeRect() const;
    // The safe area less the room the active edge strips take: where the rest of the content goes.
    UiRect contentRect() const;
    // Where an edge strip among the canvas's children is laid out: the safe area less the strips
    // after it in the file on its edge.
    UiRect stripRect(const GameObject& strip) const;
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
