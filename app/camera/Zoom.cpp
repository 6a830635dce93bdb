/*
 * Drives the main camera's field of view from pinches and the wheel, and can restore the view it
 * had at start. start records the camera, its pose and the speed factor; onGUI and
 * resetCameraPosition both work through that camera handle and do nothing to the view once it is
 * empty.
 */
#include "app/camera/Zoom.h"

#include <algorithm>

#include "app/camera/GestureSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

using engine::Input;

void Zoom::start() {
    engine::GameObject* cameraObject = engine::GameObject::find("Main Camera");
    engine::Camera* cam = cameraObject ? cameraObject->getComponent<engine::Camera>() : nullptr;
    if (!cam) {
        engine::Log::line("[Zoom] No camera on a \"Main Camera\" object; zooming and resetting the view are off.");
    } else {
        mainCamera = cam->handle<engine::Camera>();
        defaultPos = cam->transform().position();
        defaultRot = cam->transform().rotation();
        defaultFoV = cam->fieldOfView;
        started = true;
    }

    // Read after the view is recorded, so a missing or short settings file leaves resetting intact
    // and speedFactor at its default.
    auto pieces = GestureSettings::read();
    if (!pieces) {
        engine::Log::line("Format appears to be empty.... []");
        return;
    }
    if (pieces->size() <= GestureSettings::kZoom) return;  // keeps its default
    float v = GestureSettings::decimalNumber((*pieces)[GestureSettings::kZoom]);
    // A setting of 80 gives 7.5 / 100 * 80 = 6, which also puts the pinch threshold at 6 * 50 =
    // 300 pixels.
    speedFactor = maxFactor / 100.0f * v;
    engine::Log::line(GestureSettings::floatText(speedFactor));
}

void Zoom::onGUI() {
    engine::Camera* cam = mainCamera.get();
    if (!cam) return;  // reported once at start
    if (Input::touchCount() == 2) {
        engine::Touch t0 = Input::getTouch(0);
        engine::Touch t1 = Input::getTouch(1);
        // Taking each finger's last movement off its position gives the distance before this
        // event.
        const float dPrev = glm::distance(t0.position - t0.deltaPosition, t1.position - t1.deltaPosition);
        const float dNow = glm::distance(t0.position, t1.position);
        const float threshold = speedFactor * 50.0f;
        // Both distances must pass, so the event in which the fingers cross the threshold does not
        // zoom yet.
        if (dPrev > threshold && dNow > threshold) {
            // With a speed factor of 6, closing by 10 pixels widens the view by 10 * 0.0124 * 6 =
            // 0.744 degrees.
            const float d = dPrev - dNow;  // positive when the fingers close
            if (cam->orthographic)
                cam->orthographicSize = std::max(cam->orthographicSize + d * OrtoZoomSpeed * speedFactor, kMinOrthographicSize);
            else
                cam->fieldOfView =
                    std::clamp(cam->fieldOfView + d * PerspectiveZoomSpeed * speedFactor, kMinPinchFoV, kMaxPinchFoV);
        }
    } else {
        // A wheel step is fixed at 0.0124 * 40 = 0.496 degrees whatever the size of the axis
        // value; speedFactor plays no part.
        const float axis = Input::getAxis("Mouse ScrollWheel");
        if (axis < 0.0f)
            cam->fieldOfView += PerspectiveZoomSpeed * 40.0f;
        else if (axis > 0.0f)
            cam->fieldOfView += PerspectiveZoomSpeed * -40.0f;
        else if (Input::currentEvent().type == engine::GuiEventType::ScrollWheel)
            cam->fieldOfView += Input::currentEvent().delta.y * 15.0f * PerspectiveZoomSpeed;
    }
    // The wheel may widen to 150, beyond the pinch limit of 100; the next pinch that counts brings
    // a perspective camera back to 100 or less.
    cam->fieldOfView = std::clamp(cam->fieldOfView, kMinFoV, kMaxFoV);
}

void Zoom::resetCameraPosition() {
    engine::Camera* cam = mainCamera.get();
    if (!started || !cam) {
        engine::Log::line("[Zoom:resetCameraPosition] No start view recorded (no \"Main Camera\" at start); nothing to reset.");
        return;
    }
    cam->transform().setPosition(defaultPos);
    cam->transform().setRotation(defaultRot);
    cam->fieldOfView = defaultFoV;
}
