/*
 * Ties the string names used by scene files to the camera and settings-panel classes, their
 * settable fields and their bindable operations. Each chain stands for one component type, and the
 * member pointers let the registry reach fields and methods by name.
 */
#include "app/camera/CameraComponents.h"

#include "app/camera/CameraMovement.h"
#include "app/camera/CameraSettings.h"
#include "app/camera/MoveCamera.h"
#include "app/camera/Navigation.h"
#include "app/camera/RotateAxis.h"
#include "app/camera/SpeedSettingsLayout.h"
#include "app/camera/Zoom.h"
#include "engine/core/ComponentRegistry.h"

using engine::ComponentRegistry;

// The compiler checks the member pointers but not the strings, so a changed string breaks scenes
// that still use the old one.
void registerCameraComponents() {
    // ZOffset and YOffset are read only in start(). ZoomSpeed is multiplied by the user's factor
    // and held to 0.01-0.5: 0.1 at factor 2 gives 0.2, so one notch closer takes distance 100 to
    // 80.
    ComponentRegistry::define<CameraMovement>("CameraMovement")
        .field("RotationSpeed", &CameraMovement::RotationSpeed)
        .field("ZOffset", &CameraMovement::ZOffset)
        .field("ZoomSpeed", &CameraMovement::ZoomSpeed)
        .field("MinZoom", &CameraMovement::MinZoom)
        .field("MaxZoom", &CameraMovement::MaxZoom)
        .field("YOffset", &CameraMovement::YOffset)
        .field("Up", &CameraMovement::Up)
        .field("ShadowOffset", &CameraMovement::ShadowOffset)
        .op("PlaceShadow", &CameraMovement::PlaceShadow);

    // The thresholds come from the user's settings at start; a scene sets only the scale.
    ComponentRegistry::define<RotateAxis>("RotateAxis").field("maxFactor", &RotateAxis::maxFactor);
    // CameraMovement's start() disables a Zoom or RotateAxis on its own object.
    ComponentRegistry::define<Zoom>("Zoom")
        .field("PerspectiveZoomSpeed", &Zoom::PerspectiveZoomSpeed)
        .field("OrtoZoomSpeed", &Zoom::OrtoZoomSpeed)
        .field("maxFactor", &Zoom::maxFactor)
        .op("resetCameraPosition", &Zoom::resetCameraPosition);
    ComponentRegistry::define<MoveCamera>("MoveCamera").field("maxFactor", &MoveCamera::maxFactor);

    // The settings scene's two panels; the percentage panel finds its objects by name.
    ComponentRegistry::define<Navigation>("Navigation");
    ComponentRegistry::define<SpeedSettingsLayout>("SpeedSettingsLayout").op("toggleOtherSpeeds", &SpeedSettingsLayout::toggleOtherSpeeds);
    // CameraMovement reads the stored factors only in start(), so a later change does not reach a
    // running camera.
    ComponentRegistry::define<CameraSettings>("CameraSettings")
        .field("ZoomSlider", &CameraSettings::ZoomSlider)
        .field("RotationSlider", &CameraSettings::RotationSlider)
        .field("SwipeSlider", &CameraSettings::SwipeSlider)
        .field("BackButton", &CameraSettings::BackButton)
        .op("ZoomOnChange", &CameraSettings::ZoomOnChange)
        .op("RotationOnChange", &CameraSettings::RotationOnChange)
        .op("SwipeOnChange", &CameraSettings::SwipeOnChange);
}
