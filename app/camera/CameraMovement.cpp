#include "app/camera/CameraMovement.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/camera/CameraSettings.h"
#include "app/camera/RotateAxis.h"
#include "app/camera/Zoom.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/FloatSettings.h"
#include "engine/core/Bounds.h"
#include "engine/render/MeshRenderer.h"

using engine::GameObject;
using engine::Input;

namespace {

// "Mobile": the app runs as a phone build (the platform family), or the platform reports a touch
// device. Either way fingers pinch and there is no wheel to read.
bool mobilePlatform() {
    return engine::Engine::current().platform().family() != engine::PlatformFamily::Desktop || Input::touchDevice();
}

// Destroy is deferred to the end of the frame: a model queued for it (itself or with an ancestor)
// already counts as gone, so the replacement is found in the same step.
bool goingAway(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (p->destroyPending()) return true;
    return false;
}

// The first active object with the tag, in tree order, that is not going away. The walk stops
// there: the model's own parts (thousands) lie below it and need no visit.
GameObject* firstStaying(std::string_view tag) {
    engine::Scene* scene = engine::Scene::current();
    if (!scene) return nullptr;
    std::vector<GameObject*> stack;
    for (auto it = scene->roots().rbegin(); it != scene->roots().rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!o->activeSelf()) continue;
        if (o->compareTag(tag) && !goingAway(*o)) return o;
        const auto& kids = o->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(it->get());
    }
    return nullptr;
}

engine::Bounds shownBounds(const GameObject& target) {
    engine::Bounds box;
    for (const auto* r : target.getComponentsInChildren<engine::MeshRenderer>())
        if (r->enabled() && r->mesh) box.encapsulate(r->bounds());
    return box;
}

glm::vec3 centreOf(const GameObject& target, const engine::Bounds& shown) {
    return shown.empty() ? CameraMovement::CalculateCenterPoint(target) : shown.center();
}

}  // namespace

void CameraMovement::start() {
    engine::FloatSettings& settings = engine::Engine::current().platform().settings();
    CameraSettings::fillMissingWithDefaults(settings);
    auto factor = [&](const char* key) {
        const float t = std::clamp(settings.getFloat(key, CameraSettings::kDefault), 0.0f, 1.0f);
        return multiplierMinValue + (multiplierMaxValue - multiplierMinValue) * t;
    };
    zoomMultiplier = factor(CameraSettings::kZoomKey);
    rotationMultiplier = factor(CameraSettings::kRotationKey);
    swipeMultiplier = factor(CameraSettings::kSwipeKey);

    // The gesture controls would fight the orbit camera for the same input.
    if (auto* rotate = gameObject().getComponent<RotateAxis>()) rotate->setEnabled(false);
    if (auto* zoom = gameObject().getComponent<Zoom>()) zoom->setEnabled(false);

    GameObject& pivot = GameObject::create("CameraPoint");
    cameraPoint = pivot.handle();

    if (auto tmpl = engine::Resources::loadTemplate("prefabs/CenterPoint")) {
        GameObject& marker = GameObject::instantiate(*tmpl, &pivot, false);
        marker.transform().setLocalPosition(glm::vec3(0.0f));
        centerPoint = marker.handle();
    }

    gameObject().setParent(&pivot, true);
    transform().setLocalPosition(glm::vec3(0.0f, YOffset, -ZOffset));
}

void CameraMovement::findTarget() {
    GameObject* found = firstStaying("machine");
    if (!found) return;
    cameraTarget = found->handle();
    // One walk over the meshes (a model may hold 20,000 parts) for the pivot and the shadow.
    const engine::Bounds box = shownBounds(*found);
    if (GameObject* pivot = cameraPoint.get()) pivot->transform().setPosition(centreOf(*found, box));
    placeShadow(box);
}

void CameraMovement::fixedUpdate() {
    GameObject* pivotObject = cameraPoint.get();
    if (!pivotObject) return;  // the scene is being torn down
    engine::Transform& pivot = pivotObject->transform();

    // 1. The model: found again whenever it is gone (never found, or replaced by the viewer).
    if (!cameraTarget || goingAway(*cameraTarget)) {
        cameraTarget.reset();
        findTarget();
        if (!cameraTarget) return;
    }

    // 2.
    transform().lookAt(pivot.position(), Up);

    const float dt = engine::Time::fixedDeltaTime();
    const glm::vec2 pointer = Input::mousePosition();

    // 3. A second button or finger goes down: remember where a two-finger gesture began.
    if (Input::getMouseButtonDown(1)) {
        verticalOffset = pointer;
        if (Input::touchCount() >= 2) {
            doubleTouch = true;
            touchOne = Input::getTouch(0);
            touchTwo = Input::getTouch(1);
            startDistance = glm::distance(touchOne.position, touchTwo.position);
            startZValue = transform().localPosition().z;
        }
        return;
    }

    // 4. Held: pinch when the fingers' distance changed enough on a touch device, else pan.
    if (Input::getMouseButton(1)) {
        if (Input::touchCount() >= 2) {
            touchOne = Input::getTouch(0);
            touchTwo = Input::getTouch(1);
            currentDistance = glm::distance(touchOne.position, touchTwo.position);
            difference = currentDistance - startDistance;
            if (mobilePlatform() && (difference > kPinchThreshold || difference < -kPinchThreshold)) {
                // Measured from the gesture's start, so fingers held still hold the distance.
                setCameraZ(limitZoom(startZValue + difference * dt * ZoomSpeed * zoomMultiplier));
                return;
            }
        }
        offset.y = (verticalOffset.y - pointer.y) * dt * RotationSpeed * swipeMultiplier;
        offset.x = (verticalOffset.x - pointer.x) * dt * RotationSpeed * swipeMultiplier;
        pivot.setPosition(pivot.position() + pivot.right() * offset.x + pivot.up() * offset.y);
        verticalOffset = pointer;
        return;
    }

    // 5. After two fingers, a finger left on the screen must not start an orbit.
    if (doubleTouch) {
        if (Input::touchCount() > 0) return;
        doubleTouch = false;
    }
    if (Input::getMouseButtonDown(0)) mousePosition = pointer;
    if (Input::getMouseButton(0)) {
        rotation.y = (mousePosition.x - pointer.x) * dt * RotationSpeed * rotationMultiplier;
        rotation.x = -(mousePosition.y - pointer.y) * dt * RotationSpeed * rotationMultiplier;
        const glm::vec3 angles = pivot.eulerAngles();
        pivot.setEulerAngles(glm::vec3(limitPitch(angles.x - rotation.x), angles.y - rotation.y, angles.z));
        mousePosition = pointer;
    }
    if (!mobilePlatform()) {
        const float wheel = Input::getAxis("Mouse ScrollWheel");
        setCameraZ(limitZoom(transform().localPosition().z + wheel * 10.0f * ZoomSpeed * zoomMultiplier));
    }
}

float CameraMovement::limitPitch(float pitch) {
    if (pitch > 85.0f && pitch < 90.0f) return 85.0f;
    if (pitch > 250.0f && pitch < 275.0f) return 275.0f;
    return pitch;
}

float CameraMovement::limitZoom(float z) const {
    // The distance is the negative local z: nearest -MinZoom, farthest -MaxZoom.
    if (z > -MinZoom) z = -MinZoom;
    if (z < -MaxZoom) z = -MaxZoom;
    return z;
}

void CameraMovement::setCameraZ(float z) {
    const glm::vec3 p = transform().localPosition();
    transform().setLocalPosition(glm::vec3(p.x, p.y, z));
}

glm::vec3 CameraMovement::CalculateCenterPoint(const GameObject& target) {
    // Without children the mean is undefined; the object's own origin keeps the pivot usable.
    if (target.childCount() == 0) return target.transform().position();
    glm::vec3 sum(0.0f);
    for (const auto& child : target.children()) sum += child->transform().position();
    return sum / static_cast<float>(target.childCount());
}

glm::vec3 CameraMovement::ViewCentre(const GameObject& target) { return centreOf(target, shownBounds(target)); }

float CameraMovement::CalculateLowestPoint(const GameObject& target) {
    float lowest = 0.0f;
    for (const auto& child : target.children()) lowest = std::min(lowest, child->transform().position().y);
    return lowest;
}

void CameraMovement::PlaceShadow() {
    GameObject* target = cameraTarget.get();
    placeShadow(target ? shownBounds(*target) : engine::Bounds());
}

void CameraMovement::placeShadow(const engine::Bounds& box) {
    if (GameObject* old = shadowObject.get()) GameObject::destroy(*old);
    shadowObject.reset();
    GameObject* target = cameraTarget.get();
    if (!target) return;
    // Under the model as the pivot sees it, and never up inside it: parts' origins may lie
    // above their meshes.
    const glm::vec3 c = centreOf(*target, box);
    float y = CalculateLowestPoint(*target) - ShadowOffset;
    if (!box.empty()) y = std::min(y, box.min.y - kShadowGap);
    auto tmpl = engine::Resources::loadTemplate("prefabs/ShadowSpot");
    if (!tmpl) return;  // reported by Resources
    GameObject& shadow = GameObject::instantiate(*tmpl);
    shadow.transform().setPosition(glm::vec3(c.x, y, c.z));
    shadow.transform().setRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // The template is drawn for a footprint of one unit; stretch it to the model's.
    const float footprint = std::max(box.size().x, box.size().z);
    if (footprint > 0.0f) {
        const glm::vec3 s = shadow.transform().localScale();
        shadow.transform().setLocalScale(glm::vec3(s.x * footprint, s.y, s.z * footprint));
    }
    shadowObject = shadow.handle();
}
