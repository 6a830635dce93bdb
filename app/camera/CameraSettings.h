#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class FloatSettings;
class GameObject;
}  // namespace engine

// The stored-settings panel of the settings: three sliders (0..1) for the orbit camera's zoom,
// rotation and swipe speeds, kept in the platform's settings store. A moved slider is stored at
// once; leaving needs no further step.
class CameraSettings : public engine::Component {
public:
    static constexpr const char* kZoomKey = "zoomSlider";
    static constexpr const char* kRotationKey = "rotationSlider";
    static constexpr const char* kSwipeKey = "swipeSlider";
    static constexpr float kDefault = 0.5f;

    engine::Handle<engine::GameObject> ZoomSlider;
    engine::Handle<engine::GameObject> RotationSlider;
    engine::Handle<engine::GameObject> SwipeSlider;
    engine::Handle<engine::GameObject> BackButton;

    void start() override;

    void ZoomOnChange(float value);
    void RotationOnChange(float value);
    void SwipeOnChange(float value);

    // When any one of the three keys is missing, all three become 0.5, also those present.
    static void fillMissingWithDefaults(engine::FloatSettings& settings);
};
