#pragma once

namespace engine {
class GameObject;
}

// The info panel's ("InfoCanvas") display switch: drawn and hit by the pointer only while on.
// Leaves the object's active flag alone (a panel deactivated by the overlay stays out of sight).
class InfoCanvasDisplay {
public:
    static void set(engine::GameObject* infoCanvas, bool on);
    static bool shown(const engine::GameObject& infoCanvas);
};
