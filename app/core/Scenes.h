#pragma once

#include <cstdint>
#include <string>

// The app's scenes, one row each: the name it is loaded by (assets/scenes/<name>.json, and its
// enumerator), the scene a back leads to when there is no previous one (None: nowhere; the demo's
// viewer leads to the sign-in form instead, see ScenesManager::parentScene), and whether a phone
// shows it in landscape. A new scene is a row here plus its scene file.
#define PV_SCENES(ROW)                    \
    ROW(None, None, false)                \
    ROW(PrivacyStatement, None, false)    \
    ROW(Login, None, false)               \
    ROW(Register, Login, false)           \
    ROW(Menu, None, false)                \
    ROW(Settings, Menu, false)            \
    ROW(MachineList, Menu, false)         \
    ROW(RuntimeViewer, MachineList, true) \
    ROW(basket, Menu, false)              \
    ROW(RequestMachine, None, false)      \
    ROW(Help, Menu, false)                \
    ROW(RequestPrice, basket, false)

enum class Scenes : std::int32_t {
#define PV_SCENE_ENUMERATOR(name, parent, landscape) name,
    PV_SCENES(PV_SCENE_ENUMERATOR)
#undef PV_SCENE_ENUMERATOR
};

struct SceneRow {
    Scenes scene;
    const char* name;
    Scenes parent;
    bool landscape;  // on a phone; tablets and windows show every scene as they are held or sized
};

inline constexpr SceneRow kScenes[] = {
#define PV_SCENE_ROW(name, parent, landscape) {Scenes::name, #name, Scenes::parent, landscape},
    PV_SCENES(PV_SCENE_ROW)
#undef PV_SCENE_ROW
};

// The scene's row (None's for a value outside the table).
const SceneRow& sceneRow(Scenes scene);
// The name the scene is loaded by.
std::string sceneName(Scenes scene);
// The scene of that name; None when no scene (but None itself) is named so.
Scenes sceneNamed(const std::string& name);
