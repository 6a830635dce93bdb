#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class GameObject;
}

// Turns the machine model in steps about the world axes while one pointer is dragged: every time
// the pointer has moved past the threshold, one turn of (frame time x speed) degrees. Runs at every
// GUI event while switched on; the orbit camera switches it off when it starts, after which only
// setTarget is used.
class RotateAxis : public engine::Component {
public:
    glm::vec2 fingerStart{0.0f};  // where the current drag step began, screen pixels
    glm::vec2 fingerEnd{0.0f};    // the pointer now
    int rotationSpeed = 80;       // drag threshold base in pixels, from the rotation setting at start
    int maxFactor = 100;          // rotationSpeed = (100 - setting) * (maxFactor / 100), whole numbers

    void start() override;
    void onGUI() override;

    // Makes the object the one drags turn and points the camera (this object) at it, world up.
    // The target's own rotation is left as it is.
    void setTarget(engine::GameObject* t);
    engine::GameObject* getTarget() const { return target.get(); }

    // The turning speed, degrees per second of frame time, shared by every instance.
    static void setRotateSpeed(float s) { speed = s; }
    static float getRotateSpeed() { return speed; }

    // Extra pixels beyond rotationSpeed before a drag turns the model.
    static constexpr int kThresholdMargin = 10;

private:
    static inline float speed = 616.0f;
    engine::Handle<engine::GameObject> target;
};
