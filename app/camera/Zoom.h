#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Camera;
}

// Records the main camera's start view and puts the camera back to it on request. It zooms
// nothing itself: the orbit camera zooms by distance, with the field of view fixed (two zooms,
// one by distance and one by the field of view, fought each other). Reads the zoom setting at
// start as before; the orbit camera switches it off when it starts.
class Zoom : public engine::Component {
public:
    float PerspectiveZoomSpeed = 0.0124f;  // kept for the scenes that set it; the field of view no longer changes
    float OrtoZoomSpeed = 0.0124f;         // likewise for the orthographic size
    float speedFactor = 1.0f;              // from the zoom setting at start
    float maxFactor = 7.5f;                // speedFactor = maxFactor / 100 x setting

    void start() override;

    // The camera's start position, rotation and field of view again; works while switched off.
    void resetCameraPosition();

    engine::Camera* camera() const { return mainCamera.get(); }


private:
    engine::Handle<engine::Camera> mainCamera;
    glm::vec3 defaultPos{0.0f};
    glm::quat defaultRot{1.0f, 0.0f, 0.0f, 0.0f};
    float defaultFoV = 60.0f;
    bool started = false;  // the defaults above were taken
};
