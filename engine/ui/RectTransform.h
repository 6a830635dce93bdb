#pragma once

#include <limits>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/UiRect.h"

namespace engine {

class Canvas;

// Placement of a UI element inside its parent element's rectangle, in canvas units:
// the anchors are fractions of the parent rectangle; the element's size is the anchors' span
// plus sizeDelta; its pivot (a fraction of its own size) sits at the anchors' pivot point plus
// anchoredPosition. A root Canvas always covers the whole screen. The object's Transform is not
// used for UI placement (3D content under a UI element uses it, relative to the element's pivot).
class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f};
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};
    glm::vec2 sizeDelta{100.0f};
    glm::vec2 anchoredPosition{0.0f};

    // Another placement for a range of canvas sizes (the root canvas's content area in canvas
    // units): a landscape tablet's two columns, a narrow window's stacked rows, a short phone's
    // tighter rows. The values it gives replace the element's own while the width is in
    // [minWidth, maxWidth) and the height below maxHeight; the last matching layout wins. Code
    // that moves an element keeps setting the fields above.
    struct Layout {
        float minWidth = 0.0f;
        float maxWidth = std::numeric_limits<float>::infinity();
        float maxHeight = std::numeric_limits<float>::infinity();
        std::optional<glm::vec2> anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    };
    std::vector<Layout> layouts;

    // The placement in force now: the fields above with the matching layout's values over them.
    struct Placement {
        glm::vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    };
    Placement placement() const;

    // Fills the parent: anchors at the corners, no extra size.
    void stretch();

    // The element's rectangle in canvas units of its root canvas (origin bottom left).
    UiRect canvasRect() const;
    // The rectangle its children are placed in: its own, or the safe area for a root canvas and
    // for a backdrop stretched over one.
    UiRect layoutRect() const;
    // A plain backdrop over the whole screen: a root canvas's child, stretched with no offsets.
    bool isScreenBackdrop() const;
    // The same in screen pixels (origin bottom left).
    UiRect screenRect() const;
    // The pivot point in screen pixels.
    glm::vec2 screenPivot() const;
    bool containsScreenPoint(glm::vec2 p) const { return screenRect().contains(p); }

    // For 3D content placed under this element: maps the content's world coordinates to screen
    // pixels (x, y; z is depth in canvas units scaled like x and y), with the content's origin at
    // this element's pivot and its units being canvas units.
    glm::mat4 contentToScreen() const;
    // The nearest RectTransform above the object (not on it), or nullptr.
    static const RectTransform* above(const GameObject& object);

    // The outermost canvas above (or on) this object, or nullptr.
    Canvas* rootCanvas() const;
    // Canvas units to pixels (1 outside any canvas).
    float scaleFactor() const;

private:
    friend void registerUiComponents();
    // Scene files: "stretch" sets the anchors to the corners and zeroes sizeDelta unless the
    // file gave one (the file's keys arrive in name order, so sizeDelta is read first).
    bool sizeFromFile_ = false;
};

}  // namespace engine
