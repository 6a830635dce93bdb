#pragma once

#include <optional>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Bounds.h"

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/input/InputState.h"

namespace engine {
class GameObject;
}

// The viewer's orbit camera. Hangs this object (the camera) on a pivot at the centre of the model
// (the active object tagged "machine": the centre of what it shows, see ViewCentre) and turns
// pointer input into orbiting (primary button or one finger), panning (secondary button, or two
// fingers that keep their distance) and zooming (pinch on touch devices, the wheel elsewhere).
// Every new model is framed: its bounds fill about kFill of the view's shorter side, seen from
// the user's direction, or from the three-quarter view for the first model, a reset, a Fit and
// where the user's direction sees the model edge-on. Lays a soft shadow under each new model.
// Orbit and pan run in every physics step; the wheel and the framing animation once a frame, so
// no notch is lost or read twice. Gestures that began on a control move nothing. Added to
// "Main Camera" by the viewer controller; the three user factors come from the stored settings
// of the settings scene (CameraSettings).
class CameraMovement : public engine::Component {
public:
    float RotationSpeed = 5.0f;  // base speed of panning
    float ZOffset = 100.0f;      // distance of the camera behind the pivot until a model is framed
    float ZoomSpeed = 0.1f;      // share of the distance one wheel notch moves, before the user factor
    float MinZoom = 10.0f;       // nearest camera distance to the pivot while no model is shown
    float MaxZoom = 1000.0f;     // farthest camera distance to the pivot while no model is shown
    float YOffset = 0.0f;        // start height of the camera above the pivot
    glm::vec3 Up{0.0f, 1.0f, 0.0f};  // up direction when the camera turns toward the pivot
    float ShadowOffset = 15.0f;  // how far below the model's lowest point the shadow lies

    enum class Framing {
        KeepDirection,  // the user's viewing direction, unless it sees the model edge-on
        ThreeQuarter,   // about 30 degrees above, 35 around
    };

    void start() override;
    void fixedUpdate() override;
    void update() override;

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
    void targetReplaced(Framing framing = Framing::KeepDirection) {
        cameraTarget.reset();
        framing_ = framing;
    }
    // Parts of the displayed model were hidden or shown in place: the shadow follows what is
    // left (and goes when nothing is).
    void shownChanged();
    // Animates back to the framed three-quarter view of what is shown (the Fit control).
    void fitView();
    // Flies in kFocusSeconds to frame the part whose meshes have these world boxes, seen from the
    // direction the user looks now, and orbits about its centre from then on; zooming keeps
    // outside the part (not the whole model) until the next framing of the model (Fit, a new view).
    void focusOn(const std::vector<engine::Bounds>& partBoxes);
    // The part focused on (its world box), if the view is on one.
    const std::optional<engine::Bounds>& focused() const { return focus_; }
    // The arrow keys: turns as a drag right (x) and up (y) by that many steps of kKeyTurnDegrees
    // would, at the rotation setting's factor.
    void orbitSteps(glm::vec2 steps);
    // Zooms by wheel notches (positive: closer), each a share of the distance.
    void zoomNotches(float notches);
    // The camera's distance to the pivot, and the limits zooming keeps it in.
    float distance() const;
    float nearLimit() const;
    float farLimit() const;
    // An animation to a framed view is under way.
    bool animating() const { return animation_.has_value(); }

    // The pitch after the orbit limits: just below straight down stops at 85, just past straight
    // up stops at 275; other angles pass unchanged.
    static float limitPitch(float pitch);

    // Finger distance change, in pixels, beyond which two fingers pinch rather than pan.
    static constexpr float kPinchThreshold = 30.0f;
    // The share of the view's shorter side a framed model fills.
    static constexpr float kFill = 0.8f;
    // The three-quarter view: the pivot's pitch and yaw, degrees.
    static constexpr float kThreeQuarterPitch = 30.0f;
    static constexpr float kThreeQuarterYaw = 35.0f;
    // A model seen from the user's direction counts as edge-on when its projected area is below
    // this share of its largest face's.
    static constexpr float kEdgeOnShare = 0.15f;
    // Orbiting turns a full circle for a drag across the screen's width, before the user factor.
    static constexpr float kTurnPerScreenWidth = 360.0f;
    // One press of an arrow key turns this much, before the user factor.
    static constexpr float kKeyTurnDegrees = 10.0f;
    // The far limit keeps the model at least this share of the view's shorter side.
    static constexpr float kLeastShare = 0.1f;
    static constexpr float kFitSeconds = 0.35f;
    static constexpr float kFocusSeconds = 0.4f;
    // The least room between the model's lowest point and its shadow, in world units.
    static constexpr float kShadowGap = 0.5f;

private:
    struct View {
        glm::vec3 pivot{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        float distance = 0.0f;
    };
    struct Animation {
        View from, to;
        float elapsed = 0.0f;
        float seconds = kFitSeconds;
    };
    // The framed view of the box from the rotation (the shown model fills kFill of the shorter side).
    View framed(const engine::Bounds& box, const glm::quat& turn) const { return framed(box, parts_, turn); }
    // The same for a box made of these parts' boxes (none: the box itself).
    View framed(const engine::Bounds& box, const std::vector<engine::Bounds>& parts, const glm::quat& turn) const;
    static glm::quat threeQuarter();
    static bool edgeOn(const engine::Bounds& box, const glm::quat& turn);
    void apply(const View& v);
    // Turns the pivot as a drag would: x degrees to the right, y degrees up (the pitch kept in its limits).
    void turn(glm::vec2 dragDegrees);
    View current() const;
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
    bool framedOnce_ = false;
    Framing framing_ = Framing::ThreeQuarter;
    engine::Bounds shown_;  // the shown model's world box when it was framed (the zoom limits)
    std::vector<engine::Bounds> parts_;  // its parts' world boxes, for the framing
    mutable float farthest_ = 0.0f;      // the far zoom limit, from the last framing
    std::optional<Animation> animation_;
    std::optional<engine::Bounds> focus_;  // the part the view is focused on
};
