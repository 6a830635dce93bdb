#pragma once

#include "engine/core/Handle.h"
#include "engine/core/Component.h"
#include "engine/ui/Theme.h"

namespace engine {

class GameObject;
class RectTransform;

// A viewport whose content (a child element taller or wider than it) is moved by dragging or by
// the wheel, kept so that no gap opens at either end. A press on a control inside stays a press
// until the pointer moves by dragThreshold; then the list scrolls and the control does not click.
// Pair it with a RectMask on the same object to clip the content.
class ScrollRect : public Component {
public:
    Handle<GameObject> content;  // default: the child "Content"
    bool vertical = true;
    bool horizontal = false;
    float scrollSensitivity = Theme::current().controlHeight;  // canvas units per wheel step
    float dragThreshold = 20.0f;                     // canvas units

    RectTransform* contentRect() const;
    // Moves the content by a screen-pixel delta (as a drag does), then clamps it.
    void scrollByPixels(glm::vec2 delta);
    // 1: at the top (start), 0: at the bottom (end); 1 when the content fits.
    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float position);

    void remapReferences(const CopyContext& ctx) override;

private:
    void clamp();
};

}  // namespace engine
