/*
 * Carries three camera speeds between sliders and the platform's float store. At start the store
 * is completed first, then the sliders take its values, and after that each slider event reaches
 * the handler that writes its key. CameraMovement::start() reads the same keys once, so a change
 * made here counts from that component's next start.
 */
#include "app/camera/CameraSettings.h"

#include "app/camera/Navigation.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/FloatSettings.h"
#include "engine/core/Platform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"

using engine::Log;

namespace {

engine::FloatSettings& store() { return engine::Engine::current().platform().settings(); }

// Null covers both an unset handle and an object without a slider, so one wrong reference costs
// only its own slider.
engine::Slider* sliderOf(const engine::Handle<engine::GameObject>& object, const char* field) {
    engine::Slider* slider = object ? object->getComponent<engine::Slider>() : nullptr;
    if (!slider) Log::line(std::string("[CameraSettings] \"") + field + "\" is not set to a slider in the scene; it is left out.");
    return slider;
}

}  // namespace

void CameraSettings::fillMissingWithDefaults(engine::FloatSettings& settings) {
    // With all three keys present nothing is written, so repeated calls keep the user's values.
    if (settings.hasKey(kZoomKey) && settings.hasKey(kRotationKey) && settings.hasKey(kSwipeKey)) return;
    settings.setFloat(kZoomKey, kDefault);
    settings.setFloat(kRotationKey, kDefault);
    settings.setFloat(kSwipeKey, kDefault);
}

void CameraSettings::start() {
    engine::FloatSettings& settings = store();
    fillMissingWithDefaults(settings);

    struct Entry {
        engine::Slider* slider;
        const char* key;
        void (CameraSettings::*onChange)(float);
    };
    const Entry entries[] = {
        {sliderOf(ZoomSlider, "ZoomSlider"), kZoomKey, &CameraSettings::ZoomOnChange},
        {sliderOf(RotationSlider, "RotationSlider"), kRotationKey, &CameraSettings::RotationOnChange},
        {sliderOf(SwipeSlider, "SwipeSlider"), kSwipeKey, &CameraSettings::SwipeOnChange},
    };
    // Values first, subscriptions after: setting them writes nothing back.
    for (const Entry& e : entries)
        if (e.slider) e.slider->setValue(settings.getFloat(e.key, kDefault));
    // The listeners hold a handle instead of this: an event that arrives after the panel is gone
    // finds null and does nothing. The member pointer is copied because the table ends with
    // start().
    auto self = handle<CameraSettings>();
    for (const Entry& e : entries) {
        if (!e.slider) continue;
        e.slider->onValueChanged.addListener([self, onChange = e.onChange](const engine::OpArg& value) {
            const float* v = std::get_if<float>(&value);
            if (CameraSettings* c = self.get(); c && v) (c->*onChange)(*v);
        });
    }

    engine::Button* back = BackButton ? BackButton->getComponent<engine::Button>() : nullptr;
    // Checked last, so a missing button leaves the sliders working.
    if (!back) {
        Log::line("[CameraSettings] \"BackButton\" is not set to a button in the scene.");
        return;
    }
    back->onClick.addListener([](const engine::OpArg&) { Navigation::returnToMenu(); });
}

void CameraSettings::ZoomOnChange(float value) { store().setFloat(kZoomKey, value); }
void CameraSettings::RotationOnChange(float value) { store().setFloat(kRotationKey, value); }
void CameraSettings::SwipeOnChange(float value) { store().setFloat(kSwipeKey, value); }
