#pragma once

#include "engine/render/Color.h"
#include "engine/ui/Graphic.h"

namespace engine {

// A straight stroke across its element's rectangle, from one corner to the opposite one: from
// bottom left to top right when rising, from top left to bottom right otherwise. Whoever places
// it sets the rectangle to the box around the two ends (a measurement's line on the model).
class Line : public Graphic {
public:
    bool rising = true;
    float width = 6.0f;  // canvas units
    // A band of another colour on both sides, so the stroke reads over anything below it.
    float outlineWidth = 0.0f;  // canvas units; 0: none
    Color outlineColor = Color::hex(0xFFFFFF);
};

}  // namespace engine
