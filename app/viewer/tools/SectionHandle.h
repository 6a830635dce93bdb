#pragma once

#include <glm/glm.hpp>

#include "engine/ui/Selectable.h"

// The round grip of a section plane ("SectionHandle N"), drawn where the plane's centre shows
// (SectionPanel places it). Dragging it moves the plane along its normal: the drag is read along
// the normal's direction on screen, so the plane follows the finger; where the normal points at
// the camera and shows as hardly a direction, dragging up pushes the plane away from the camera.
// A gesture that begins on it is the handle's, never the orbit camera's; the panel works on the
// plane whose handle is pressed.
class SectionHandle : public engine::Selectable {
public:
    int number = 1;  // the plane's, from 1

    void pointerDown(glm::vec2 p) override;
    void pointerDrag(glm::vec2 p) override;
    void pointerUp(glm::vec2 p) override;
    bool dragging() const { return dragging_; }

    // Below this share of a unit's length across the view, the normal counts as pointing at the camera.
    static constexpr float kEdgeOnShare = 0.3f;

private:
    bool dragging_ = false;
    glm::vec2 from_{0.0f};         // where the press began, screen pixels
    float fromOffset_ = 0.0f;      // the plane's offset then
    glm::vec2 perUnit_{0.0f};      // screen pixels the plane's centre moves per machine unit
    glm::vec2 range_{0.0f};        // the shown model's extent along the plane's axis
};
