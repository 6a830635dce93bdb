#include "app/camera/CameraMovement.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "app/camera/CameraSettings.h"
#include "app/camera/PointerGesture.h"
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
#include "engine/render/Camera.h"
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
    GameObject* found = nullptr;
    for (const auto& root : scene->roots()) {
        const bool walkedThrough = root->visitSubtree(
            [&](GameObject& o) {
                if (!o.compareTag(tag) || goingAway(o)) return GameObject::Walk::Into;
                found = &o;
                return GameObject::Walk::Stop;
            },
            true);
        if (!walkedThrough) break;
    }
    return found;
}

engine::Bounds shownBounds(const GameObject& target, std::vector<engine::Bounds>* parts = nullptr) {
    engine::Bounds box;
    if (parts) parts->clear();
    for (const auto* r : target.getComponentsInChildren<engine::MeshRenderer>())
        if (r->enabled() && r->mesh) {
            const engine::Bounds b = r->bounds();
            box.encapsulate(b);
            if (parts) parts->push_back(b);
        }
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
    focus_.reset();
    // One walk over the meshes (a model may hold 20,000 parts) for the framing and the shadow.
    const engine::Bounds box = shownBounds(*found, &parts_);
    shown_ = box;
    animation_.reset();
    GameObject* pivot = cameraPoint.get();
    if (pivot && box.empty()) {
        pivot->transform().setPosition(CalculateCenterPoint(*found));
    } else if (pivot) {
        glm::quat turn = pivot->transform().rotation();
        // The first model, a reset, and a direction that sees the model edge-on: three-quarter.
        if (!framedOnce_ || framing_ == Framing::ThreeQuarter || edgeOn(box, turn)) turn = threeQuarter();
        apply(framed(box, turn));
        framedOnce_ = true;
    }
    framing_ = Framing::KeepDirection;
    placeShadow(box);
}

glm::quat CameraMovement::threeQuarter() {
    return glm::quat(glm::radians(glm::vec3(kThreeQuarterPitch, kThreeQuarterYaw, 0.0f)));
}

bool CameraMovement::edgeOn(const engine::Bounds& box, const glm::quat& turn) {
    const glm::vec3 size = box.size();
    float dims[3] = {size.x, size.y, size.z};
    std::sort(dims, dims + 3);
    const float largestFace = dims[1] * dims[2];
    if (largestFace <= 0.0f) return false;
    // The area the box covers seen along the view: each face's area times how squarely it faces
    // the viewer.
    const glm::vec3 fwd = turn * glm::vec3(0, 0, 1);
    const float area = std::abs(fwd.x) * size.y * size.z + std::abs(fwd.y) * size.x * size.z + std::abs(fwd.z) * size.x * size.y;
    return area < kEdgeOnShare * largestFace;
}

CameraMovement::View CameraMovement::framed(const engine::Bounds& box, const std::vector<engine::Bounds>& parts,
                                            const glm::quat& turn) const {
    View v;
    v.rotation = turn;
    v.pivot = box.center();
    const auto* cam = gameObject().getComponent<engine::Camera>();
    const glm::vec2 screen = engine::Camera::screenSize();
    const float aspect = screen.y > 0.0f ? screen.x / screen.y : 1.0f;
    const float tanV = std::tan(glm::radians(cam ? cam->fieldOfView : 60.0f) * 0.5f);
    // The shorter side holds the model's larger extent at kFill.
    const float tanS = std::min(tanV, tanV * aspect) * kFill;
    const glm::vec3 right = turn * glm::vec3(1, 0, 0), up = turn * glm::vec3(0, 1, 0), fwd = turn * glm::vec3(0, 0, 1);
    float d = 0.0f;
    // The corners of each part's box: the model's own box has corners far from any part (seen
    // from three-quarters, the machine would fill much less than it may).
    const auto fit = [&](const engine::Bounds& b) {
        for (int i = 0; i < 8; ++i) {
            const glm::vec3 c((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
            const glm::vec3 rel = c - v.pivot;
            // A corner at depth z in front of the camera shows within tanS while |offset| <= tanS (z + d).
            const float across = std::max(std::abs(glm::dot(rel, right)), std::abs(glm::dot(rel, up)));
            d = std::max(d, across / tanS - glm::dot(rel, fwd));
        }
    };
    if (parts.empty()) fit(box);
    for (const engine::Bounds& b : parts) fit(b);
    const float radius = glm::length(box.extents());
    v.distance = std::max(d, radius * 1.05f + (cam ? cam->nearClipPlane : 0.0f));
    // Farther than this the model would be less than kLeastShare of the view.
    farthest_ = v.distance * kFill / kLeastShare * 0.75f;
    return v;
}

void CameraMovement::apply(const View& v) {
    GameObject* pivotObject = cameraPoint.get();
    if (!pivotObject) return;
    pivotObject->transform().setPosition(v.pivot);
    pivotObject->transform().setRotation(v.rotation);
    setCameraZ(-v.distance);
    transform().lookAt(v.pivot, Up);
}

CameraMovement::View CameraMovement::current() const {
    View v;
    if (const GameObject* pivotObject = cameraPoint.get()) {
        v.pivot = pivotObject->transform().position();
        v.rotation = pivotObject->transform().rotation();
    }
    v.distance = distance();
    return v;
}

float CameraMovement::distance() const { return -transform().localPosition().z; }

float CameraMovement::nearLimit() const {
    if (shown_.empty()) return MinZoom;
    const engine::Bounds& near = focus_ ? *focus_ : shown_;
    const GameObject* pivotObject = cameraPoint.get();
    const glm::vec3 pivot = pivotObject ? pivotObject->transform().position() : shown_.center();
    const auto* cam = gameObject().getComponent<engine::Camera>();
    // Outside the bounding sphere wherever panning has put the pivot.
    return glm::distance(pivot, near.center()) + glm::length(near.extents()) * 1.05f +
           (cam ? cam->nearClipPlane : 0.0f);
}

float CameraMovement::farLimit() const {
    if (shown_.empty() || farthest_ <= 0.0f) return MaxZoom;
    // The framed view fills kFill; the size on screen falls with the distance, so a share of
    // kLeastShare lies kFill / kLeastShare times as far (held a little nearer: turning the model
    // can show a narrower side).
    return std::max(nearLimit(), farthest_);
}

void CameraMovement::zoomNotches(float notches) {
    if (notches == 0.0f) return;
    animation_.reset();
    const float share = std::clamp(ZoomSpeed * zoomMultiplier, 0.01f, 0.5f);
    setCameraZ(limitZoom(-distance() * std::pow(1.0f - share, notches)));
}

void CameraMovement::fitView() {
    GameObject* target = cameraTarget.get();
    if (!target || !cameraPoint) return;
    const engine::Bounds box = shownBounds(*target, &parts_);
    if (box.empty()) return;
    shown_ = box;
    focus_.reset();
    animation_ = Animation{current(), framed(box, threeQuarter()), 0.0f};
}

void CameraMovement::focusOn(const std::vector<engine::Bounds>& partBoxes) {
    if (!cameraTarget || !cameraPoint) return;
    engine::Bounds box;
    for (const engine::Bounds& b : partBoxes) box.encapsulate(b);
    if (box.empty()) return;
    // The far limit stays the whole model's: framing the part must not change how far out one may go.
    const float farthest = farthest_;
    View to = framed(box, partBoxes, current().rotation);
    farthest_ = farthest;
    focus_ = box;
    animation_ = Animation{current(), to, 0.0f, kFocusSeconds};
}

void CameraMovement::shownChanged() {
    GameObject* target = cameraTarget.get();
    if (!target) return;
    const engine::Bounds box = shownBounds(*target, &parts_);
    if (!box.empty()) shown_ = box;
    placeShadow(box);
}

void CameraMovement::update() {
    PointerGesture::track();
    if (!cameraTarget || !cameraPoint) return;
    // The wheel once a frame: every notch counts, none twice.
    if (!mobilePlatform() && !PointerGesture::startedOnUI()) zoomNotches(Input::getAxis("Mouse ScrollWheel"));
    if (!animation_) return;
    if (PointerGesture::active() && !PointerGesture::startedOnUI()) {
        animation_.reset();  // the user took over
        return;
    }
    animation_->elapsed += engine::Time::deltaTime();
    const float t = std::clamp(animation_->elapsed / animation_->seconds, 0.0f, 1.0f);
    const float e = t * t * (3.0f - 2.0f * t);
    View v;
    v.pivot = glm::mix(animation_->from.pivot, animation_->to.pivot, e);
    v.rotation = glm::slerp(animation_->from.rotation, animation_->to.rotation, e);
    v.distance = glm::mix(animation_->from.distance, animation_->to.distance, e);
    apply(v);
    if (t >= 1.0f) animation_.reset();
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
    // A gesture that began on a control or panel is the UI's.
    if (PointerGesture::startedOnUI()) {
        mousePosition = verticalOffset = pointer;
        return;
    }

    // 3. A second button or finger goes down: remember where a two-finger gesture began.
    if (Input::getMouseButtonDown(1)) {
        verticalOffset = pointer;
        if (Input::touchCount() >= 2) {
            doubleTouch = true;
            touchOne = Input::getTouch(0);
            touchTwo = Input::getTouch(1);
            startDistance = Input::fingerSpread();
            startZValue = transform().localPosition().z;
        }
        return;
    }

    // 4. Held: pinch when the fingers' distance changed enough on a touch device, else pan.
    if (Input::getMouseButton(1)) {
        if (Input::touchCount() >= 2) {
            touchOne = Input::getTouch(0);
            touchTwo = Input::getTouch(1);
            currentDistance = Input::fingerSpread();
            difference = currentDistance - startDistance;
            if (mobilePlatform() && (difference > kPinchThreshold || difference < -kPinchThreshold)) {
                // Measured from the gesture's start, so fingers held still hold the distance; the
                // distance follows the fingers' spread as a ratio (the same feel near and far),
                // counted from where the pinch took over from the pan.
                animation_.reset();
                const float from = std::max(startDistance + (difference > 0 ? kPinchThreshold : -kPinchThreshold), 1.0f);
                const float ratio = from / std::max(currentDistance, 1.0f);
                setCameraZ(limitZoom(startZValue * std::pow(ratio, zoomMultiplier)));
                return;
            }
        }
        if (verticalOffset != pointer) animation_.reset();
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
        if (mousePosition != pointer) animation_.reset();
        // A drag across the screen's width turns a full circle (scaled by the user's factor).
        const float width = std::max(engine::Camera::screenSize().x, 1.0f);
        const float perPixel = kTurnPerScreenWidth / width * rotationMultiplier;
        rotation.y = (mousePosition.x - pointer.x) * perPixel;
        rotation.x = -(mousePosition.y - pointer.y) * perPixel;
        turn(glm::vec2(-rotation.y, rotation.x));
        mousePosition = pointer;
    }
}

void CameraMovement::turn(glm::vec2 dragDegrees) {
    GameObject* pivotObject = cameraPoint.get();
    if (!pivotObject) return;
    engine::Transform& pivot = pivotObject->transform();
    const glm::vec3 angles = pivot.eulerAngles();
    pivot.setEulerAngles(glm::vec3(limitPitch(angles.x - dragDegrees.y), angles.y + dragDegrees.x, angles.z));
}

void CameraMovement::orbitSteps(glm::vec2 steps) {
    if (!cameraTarget || !cameraPoint || steps == glm::vec2(0.0f)) return;
    animation_.reset();
    // A step turns as a drag of kKeyTurnDegrees would, at the user's rotation factor.
    turn(steps * kKeyTurnDegrees * rotationMultiplier);
}

float CameraMovement::limitPitch(float pitch) {
    if (pitch > 85.0f && pitch < 90.0f) return 85.0f;
    if (pitch > 250.0f && pitch < 275.0f) return 275.0f;
    return pitch;
}

float CameraMovement::limitZoom(float z) const {
    // The distance is the negative local z: nearest -nearLimit, farthest -farLimit.
    if (z > -nearLimit()) z = -nearLimit();
    if (z < -farLimit()) z = -farLimit();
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
    // Nothing of the model shown: no shadow of nothing.
    if (!target || box.empty()) return;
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
