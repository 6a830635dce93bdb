/*
 * Ties three sliders to their percent labels and to one stored text. Setup finds the scene
 * objects, registers each slider with its label, then loads the stored values into them; from then
 * on a slider change updates the label, the speeds array and the file in one pass. The enum's
 * numbers double as index into the array and as position in the file, so the three orders must
 * stay equal. Setup failures are thrown and end up in one log line.
 */
#include "app/camera/Navigation.h"

#include <stdexcept>

#include "app/camera/GestureSettings.h"
#include "app/core/SaveData.h"
#include "app/core/ScenesManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

using engine::GameObject;
using engine::Log;

namespace {

GameObject& requireObject(const std::string& path) {
    GameObject* o = GameObject::find(path);
    if (!o) throw std::runtime_error("There is no active object \"" + path + "\" in the scene.");
    return *o;
}

}  // namespace

std::string Navigation::typeName(slider_types type) {
    switch (type) {
        case slider_types::ROTATION: return "ROTATION";
        case slider_types::ZOOM: return "ZOOM";
        case slider_types::SWIPE: return "SWIPE";
    }
    // Reached when a payload has more than three pieces, since piece positions are cast to the
    // enum: the fourth gives "3".
    return std::to_string(static_cast<int>(type));
}

void Navigation::start() {
    try {
        auto* button = requireObject("Back").getComponent<engine::Button>();
        if (!button) throw std::runtime_error("The object \"Back\" has no button.");
        backBtn = button->handle<engine::Button>();
        // The listener captures nothing and calls a static function, so it does not depend on this
        // component staying alive.
        button->onClick.addListener([](const engine::OpArg&) { returnToMenu(); });
        appendSlider(slider_types::ROTATION, "rotateSlider");
        appendSlider(slider_types::ZOOM, "zoomSlider");
        appendSlider(slider_types::SWIPE, "swipeSlider");
        // Must come after the sliders are registered, because changeSlider throws for a type
        // without one.
        readSpeed();
    } catch (const std::exception& e) {
        // What was set up before the throw stays: without a "swipeSlider" object the back button
        // and the first two sliders are bound, but no stored values are loaded.
        Log::line(std::string("[Slider:Start] ") + e.what());
    }
}

void Navigation::appendSlider(slider_types type, const std::string& sliderObjName) {
    if (sliderObjName.empty()) {
        Log::line("[Navigation::appendSlider] Missing sliderName parameter...");
        return;
    }
    if (m_sliders.count(type)) {
        Log::line("There already is an instance bound to enum [" + typeName(type) + "]");
        return;
    }
    const std::string labelPath = sliderObjName + "/Percentage";
    auto* slider = requireObject(sliderObjName).getComponent<engine::Slider>();
    auto* label = requireObject(labelPath).getComponent<engine::Text>();
    // Both maps are filled together or not at all, so a registered type has a slider and a label.
    if (!slider || !label) {
        Log::line("[Navigation::appendSlider] Could not find  slider with objName of: " + sliderObjName + " and/or " + labelPath +
                  "...");
        return;
    }
    m_sliders[type] = slider->handle<engine::Slider>();
    m_percentageDisplay[type] = label->handle<engine::Text>();
    // The slider keeps a handle instead of a plain pointer; it is looked up at each change, and a
    // panel that is gone is skipped.
    auto self = handle<Navigation>();
    slider->onValueChanged.addListener([self, type](const engine::OpArg&) {
        if (Navigation* n = self.get()) n->changeSlider(type);
    });
    Log::line("[Navigation::appendSlider] Succesfully added new slider reference!");
}

void Navigation::readSpeed() {
    std::optional<std::string> payload = SaveData::SD->read(GestureSettings::kFileName, false);
    if (!payload) {
        // With no file yet, the initial speeds are written as "80-80-80" and read back, so the
        // loop below has one source in both cases.
        saveSpeeds();
        payload = SaveData::SD->read(GestureSettings::kFileName, false);
        if (!payload) throw std::runtime_error(std::string(GestureSettings::kFileName) + " could not be written and read back.");
    }
    // The pieces are kept in memory because each pass of the loop rewrites the file, at first with
    // speeds not loaded yet: from "30-40-50" the first pass writes "30-80-80" and the last
    // "30-40-50" again.
    const std::vector<std::string> pieces = GestureSettings::split(*payload);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto type = static_cast<slider_types>(i);
        const float value = GestureSettings::decimalNumber(pieces[i]);
        auto it = m_sliders.find(type);
        if (it != m_sliders.end())
            if (engine::Slider* slider = it->second.get()) slider->setValue(value);  // runs changeSlider when it changes
        // Called even when the slider already stood at the value and setValue reported no change;
        // otherwise its label would not be filled in.
        changeSlider(type);
    }
}

void Navigation::changeSlider(slider_types type) {
    auto slider = m_sliders.find(type);
    auto label = m_percentageDisplay.find(type);
    if (slider == m_sliders.end() || label == m_percentageDisplay.end())
        throw std::out_of_range("There is no slider for [" + typeName(type) + "].");
    engine::Slider* s = slider->second.get();
    engine::Text* t = label->second.get();
    if (!s || !t) throw std::runtime_error("The slider for [" + typeName(type) + "] is gone.");
    const float value = s->value();
    // The text entry gets a fraction, so a slider at 80 passes 0.8.
    t->show({"common.percent", {{"value", static_cast<double>(value) / 100.0}}});
    Log::line("[Navigation::Slider_onValueChanged->changeSlider] Changed [" + typeName(type) + "] slider value to [" +
              GestureSettings::floatText(value) + "].");
    m_speeds.at(static_cast<std::size_t>(type)) = value;
    saveSpeeds();
}

void Navigation::saveSpeeds() {
    SaveData::SD->save(GestureSettings::kFileName, formatSpeeds(std::vector<float>(m_speeds.begin(), m_speeds.end())));
}

void Navigation::returnToMenu() {
    // Both panels listen to the top bar's one back button: the first listener leaves, the
    // second finds the change under way.
    if (ScenesManager::SM && ScenesManager::SM->currScene() != Scenes::Menu) ScenesManager::SM->changeToScene(Scenes::Menu);
}

// Speeds of 80, 37.5 and 6 give "80-37.5-6". Values must not be negative: a minus sign would read
// back as a separator and shift the pieces after it.
std::string Navigation::formatSpeeds(const std::vector<float>& speeds) {
    std::string text;
    for (std::size_t i = 0; i < speeds.size(); ++i) {
        if (i > 0) text += "-";
        text += GestureSettings::floatText(speeds[i]);
    }
    return text;
}
