#pragma once

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/input/InputState.h"

namespace engine {
class GameObject;
struct Bounds;
}

// The viewer's orbit camera. Hangs this object (the camera) on a pivot at the centre of the model
// (the active object tagged "machine": the centre of what it shows, see ViewCentre) and turns pointer input into orbiting (primary button or
// one finger), panning (secondary button, or two fingers that keep their distance) and zooming
// (pinch on touch devices, the wheel elsewhere). Lays a soft shadow under each new model.
// Runs in every physics step; added to "Main Camera" by the viewer controller. The three user
// factors come from the stored settings of the settings scene (CameraSettings).
class CameraMovement : public engine::Component {
public:
    float RotationSpeed = 5.0f;  // base speed of orbiting and of panning
    float ZOffset = 100.0f;      // start distance of the camera behind the pivot
    float ZoomSpeed = 3.0f;      // base speed of pinch and wheel zoom
    float MinZoom = 10.0f;       // nearest camera distance to the pivot
    float MaxZoom = 1000.0f;     // farthest camera distance to the pivot
    float YOffset = 0.0f;        // start height of the camera above the pivot
    glm::vec3 Up{0.0f, 1.0f, 0.0f};  // up direction when the camera turns toward the pivot
    float ShadowOffset = 15.0f;  // how far below the model's lowest point the shadow lies

    void start() override;
    void fixedUpdate() override;

    // The mean of the world positions of the target's direct children (their origins). A target
    // without children gives its own position.
    static glm::vec3 CalculateCenterPoint(const engine::GameObject& target);
    // Where the pivot goes for a new target: the centre of the world bounds of its shown meshes,
    // so the model stands in the middle of the screen even where its parts' origins lie far from
    // their meshes (an isolated group often has every part's origin at the group's). Without a
    // shown mesh, CalculateCenterPoint.
    static glm::vec3 ViewCentre(const engine::GameObject& target);
    // The smallest world height among the target's direct children, never above 0.
    static float CalculateLowestPoint(const engine::GameObject& target);
    // Replaces the shadow under the current target.
    void PlaceShadow();
    // The viewer put a new view on screen (possibly of objects shown before): the pivot and the
    // shadow follow the displayed model afresh in the next step, as for a model just placed.
    void targetReplaced() { cameraTarget.reset(); }

    // The pitch after the orbit limits: just below straight down stops at 85, just past straight
    // up stops at 275; other angles pass unchanged.
    static float limitPitch(float pitch);

    // Finger distance change, in pixels, beyond which two fingers pinch rather than pan.
    static constexpr float kPinchThreshold = 30.0f;
    // The least room between the model's lowest point and its shadow, in world units.
    static constexpr float kShadowGap = 0.5f;

private:
    void findTarget();
    void placeShadow(const engine::Bounds& shownBounds);
    void setCameraZ(float z);
    float limitZoom(float z) const;

    float zoomMultiplier = 1.0f;
    float rotationMultiplier = 1.0f;
    float swipeMultiplier = 1.0f;
    float multiplierMinValue = 0.1f;
    float multiplierMaxValue = 2.0f;

    engine::Handle<engine::GameObject> cameraTarget;
    engine::Handle<engine::GameObject> cameraPoint;  // the pivot "CameraPoint"; the camera is its child
    engine::Handle<engine::GameObject> centerPoint;
    engine::Handle<engine::GameObject> shadowObject;
    glm::vec2 mousePosition{0.0f};
    glm::vec2 rotation{0.0f};
    glm::vec2 verticalOffset{0.0f};
    glm::vec2 offset{0.0f};
    engine::Touch touchOne;
    engine::Touch touchTwo;
    float currentDistance = 0.0f;
    float startDistance = 0.0f;
    float difference = 0.0f;
    float startZValue = 0.0f;
    bool doubleTouch = false;
};
