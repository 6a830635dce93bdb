/*
 * Records the main camera's position, rotation and field of view at start, so that a reset can put
 * that view back. The same start also turns the stored zoom piece into a speed factor. The two
 * parts are independent: a missing camera does not stop the speed from being read.
 */
#include "app/camera/Zoom.h"

#include <algorithm>

#include "app/camera/GestureSettings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"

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

    auto pieces = GestureSettings::read();
    if (!pieces) {
        engine::Log::line("Format appears to be empty.... []");
        return;
    }
    if (pieces->size() <= GestureSettings::kZoom) return;  // keeps its default
    float v = GestureSettings::decimalNumber((*pieces)[GestureSettings::kZoom]);
    // A percentage of maxFactor, so 50 gives half of it and an unreadable piece gives 0.
    speedFactor = maxFactor / 100.0f * v;
    engine::Log::line(GestureSettings::floatText(speedFactor));
}

void Zoom::resetCameraPosition() {
    engine::Camera* cam = mainCamera.get();
    // Without a recorded view the defaults hold no real camera pose, so nothing is written.
    if (!started || !cam) {
        engine::Log::line("[Zoom:resetCameraPosition] No start view recorded (no \"Main Camera\" at start); nothing to reset.");
        return;
    }
    cam->transform().setPosition(defaultPos);
    cam->transform().setRotation(defaultRot);
    cam->fieldOfView = defaultFoV;
}
