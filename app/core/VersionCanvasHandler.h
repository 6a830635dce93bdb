#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class Button;
class GameObject;
}  // namespace engine

// The buttons of the version panel ("versionCanvas"): close it, or open the update page.
class VersionCanvasHandler : public engine::Component {
public:
    engine::Handle<engine::GameObject> VersionCanvas;
    engine::Button* CloseButton = nullptr;
    engine::Button* UpdateButton = nullptr;

    void start() override;
    void OnClickClose();
    void OnClickUpdate();
};
