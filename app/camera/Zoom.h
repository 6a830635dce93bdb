#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Camera;
}

// Changes the main camera's field of view by pinching or by the scroll wheel, and puts the camera
// back to its start view on request. Runs at every GUI event while switched on; the orbit camera
// switches it off when it starts, after which only resetCameraPosition is used.
class Zoom : public engine::Component {
public:
    float PerspectiveZoomSpeed = 0.0124f;  // field-of-view change per pixel of pinch; wheel step base
    float OrtoZoomSpeed = 0.0124f;         // orthographic size change per pixel of pinch
    float speedFactor = 1.0f;              // from the zoom setting at start; also scales the pinch threshold
    float maxFactor = 7.5f;                // speedFactor = maxFactor / 100 x setting

    void start() override;
    void onGUI() override;

    // The camera's start position, rotation and field of view again; works while switched off.
    void resetCameraPosition();

    engine::Camera* camera() const { return mainCamera.get(); }

    static constexpr float kMinPinchFoV = 2.0f;
    static constexpr float kMaxPinchFoV = 100.0f;
    static constexpr float kMinFoV = 2.0f;
    static constexpr float kMaxFoV = 150.0f;
    static constexpr float kMinOrthographicSize = 0.1f;

private:
    engine::Handle<engine::Camera> mainCamera;
    glm::vec3 defaultPos{0.0f};
    glm::quat defaultRot{1.0f, 0.0f, 0.0f, 0.0f};
    float defaultFoV = 60.0f;
    bool started = false;  // the defaults above were taken
};
