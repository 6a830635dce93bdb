#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Button;
class Slider;
class Text;
}  // namespace engine

// The percentage panel of the settings: three sliders (0..100) for the gesture controls' speeds,
// each with a "%" label, kept in "settingsConfiguration.txt" as rotation-zoom-swipe. Every
// change of a slider rewrites the whole file with all three values.
class Navigation : public engine::Component {
public:
    enum class slider_types : int { ROTATION = 0, ZOOM = 1, SWIPE = 2 };

    std::map<slider_types, engine::Handle<engine::Slider>> m_sliders;
    std::map<slider_types, engine::Handle<engine::Text>> m_percentageDisplay;
    std::array<float, 3> m_speeds{80.0f, 80.0f, 80.0f};
    engine::Handle<engine::Button> backBtn;

    void start() override;

    // The payload text: each value in its default text form, "-" between neighbours.
    static std::string formatSpeeds(const std::vector<float>& speeds);
    // The settings' back buttons: to the menu.
    static void returnToMenu();
    // ROTATION, ZOOM or SWIPE; another value gives its number.
    static std::string typeName(slider_types type);

private:
    void appendSlider(slider_types type, const std::string& sliderObjName);
    void changeSlider(slider_types type);
    void readSpeed();
    void saveSpeeds();
};
