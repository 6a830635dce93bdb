/*
 * Maps a scene to the name it is loaded and logged by. A value outside the enumeration falls past
 * the switch and comes back as its decimal number, for example "42", so a log line still
 * identifies it.
 */
#include "app/core/Scenes.h"

std::string sceneName(Scenes scene) {
    switch (scene) {
        case Scenes::None: return "None";
        case Scenes::PrivacyStatement: return "PrivacyStatement";
        case Scenes::Login: return "Login";
        case Scenes::Register: return "Register";
        case Scenes::Menu: return "Menu";
        case Scenes::Settings: return "Settings";
        case Scenes::MachineList: return "MachineList";
        case Scenes::RuntimeViewer: return "RuntimeViewer";
        case Scenes::basket: return "basket";
        case Scenes::RequestMachine: return "RequestMachine";
        case Scenes::Help: return "Help";
        case Scenes::RequestPrice: return "RequestPrice";
    }
    return std::to_string(static_cast<std::int32_t>(scene));
}
