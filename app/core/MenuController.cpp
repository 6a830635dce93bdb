/*
 * Turns button names into scene changes and keeps the dealer's number for the support call. The
 * number is read once at start, so one stored later is not seen until this component starts again.
 */
#include "app/core/MenuController.h"

#include "app/core/SaveData.h"
#include "app/core/ScenesManager.h"
#include "engine/core/Engine.h"
#include "engine/core/Platform.h"

void MenuController::start() {
    // A missing file reads as none: the support call then dials "tel:+" alone.
    std::optional<std::string> stored;
    // Tells an exception apart from a missing file: the first gives "0", the second an empty
    // number.
    bool failed = false;
    try {
        stored = SaveData::SD->read("dealer_phone_number.txt", false);
    } catch (...) {
        failed = true;
    }
    phoneNum = failed ? std::string(1, '0') : stored.value_or(std::string());
}

void MenuController::buttonClick(std::string button) {
    auto* sm = ScenesManager::SM;
    if (button == "Machine") sm->changeToScene(Scenes::MachineList);
    else if (button == "Basket") sm->changeToScene(Scenes::basket);
    else if (button == "Settings") sm->changeToScene(Scenes::Settings);
    else if (button == "Help") sm->changeToScene(Scenes::Help);
    else if (button == "Support") {
        // The dialler is opened first, then the scene is set to the menu.
        engine::Engine::current().platform().openAddress("tel:+" + phoneNum);
        sm->changeToScene(Scenes::Menu);
    } else {
        // Unknown names lead to the menu as well.
        sm->changeToScene(Scenes::Menu);
    }
}

// Unlike buttonClick, a name that matches no scene does nothing, and None is skipped so its name
// cannot trigger a change.
void MenuController::attachChangeSceneEvent(const std::string& name) {
    for (Scenes s : kAllScenes) {
        if (s == Scenes::None) continue;
        if (sceneName(s) == name) {
            ScenesManager::SM->changeToScene(s);
            return;
        }
    }
}
