#pragma once

#include <array>
#include <cstdint>
#include <string>

// The app's scenes; each is loaded by its enumerator's name (assets/scenes/<name>.json).
enum class Scenes : std::int32_t {
    None = 0,
    PrivacyStatement = 1,
    Login = 2,
    Register = 3,
    Menu = 4,
    Settings = 5,
    MachineList = 6,
    RuntimeViewer = 7,
    basket = 8,
    RequestMachine = 9,
    Help = 10,
    RequestPrice = 11,
};

inline constexpr std::array<Scenes, 12> kAllScenes = {
    Scenes::None,  Scenes::PrivacyStatement, Scenes::Login,  Scenes::Register,       Scenes::Menu, Scenes::Settings,
    Scenes::MachineList, Scenes::RuntimeViewer, Scenes::basket, Scenes::RequestMachine, Scenes::Help, Scenes::RequestPrice};

// The enumerator's name, as the scene is named.
std::string sceneName(Scenes scene);
