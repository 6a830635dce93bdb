#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"

// Moves the machine model sideways or up and down in steps of a fifth (two close fingers) or a
// third (secondary pointer button) of the main camera's field of view. Runs every frame wherever
// a scene puts it; no code switches it.
class MoveCamera : public engine::Component {
public:
    glm::vec2 fingerStart{0.0f};  // where the current drag step began, screen pixels
    glm::vec2 fingerEnd{0.0f};    // the pointer now
    int swipeSpeed = 80;          // drag threshold in pixels, from the swipe setting at start
    int maxFactor = 100;          // swipeSpeed = (100 - setting) * (maxFactor / 100), whole numbers

    void start() override;
    void update() override;

    // Fingers this far apart (now or in the previous frame) are a pinch, not a swipe.
    static constexpr float kMaxFingerDistance = 450.0f;
    // Extra pixels beyond swipeSpeed before a two-finger drag moves the model.
    static constexpr int kTouchThresholdMargin = 20;

private:
    // One drag: button held and pointer past the threshold moves the model by a step.
    void drag(int button, float threshold, float stepDivisor);
    // Adds the movement to the world position of the model (the object tagged "machine").
    void move(const glm::vec3& movement);

    // Whether the current drag has a start point. A drag whose button went down while this
    // component was not watching it (the first finger of two, or fingers that began far apart)
    // starts where the pointer is, instead of at a stale point that would make the model jump.
    bool dragStarted = false;
    int dragButton = -1;
    bool reportedNoCamera = false;
};
