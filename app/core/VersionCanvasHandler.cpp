/*
 * Wires the two buttons of the version panel once at start and reacts to their clicks. Closing
 * hides the panel and records on the scene manager that the notification was seen; updating hands
 * the configured page address to the platform and leaves the panel as it is.
 */
#include "app/core/VersionCanvasHandler.h"

#include "app/core/AppConfig.h"
#include "app/core/ScenesManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/ui/Button.h"

using engine::GameObject;
using engine::Log;

void VersionCanvasHandler::start() {
    GameObject* canvas = GameObject::find("versionCanvas");
    // An absent panel leaves an empty handle, which OnClickClose tolerates.
    VersionCanvas = canvas ? canvas->handle() : engine::Handle<GameObject>();
    GameObject* close = GameObject::find("versionCanvas/Panel/Close_Panel");
    GameObject* update = GameObject::find("versionCanvas/Panel/Update_Now");
    CloseButton = close ? close->getComponent<engine::Button>() : nullptr;
    UpdateButton = update ? update->getComponent<engine::Button>() : nullptr;
    // Both buttons are needed: with either one missing, neither gets a listener.
    if (!CloseButton || !UpdateButton) {
        Log::line("[VersionCanvasHandler] Something went wrong initiating the ClickListeners...");
        return;
    }
    CloseButton->onClick.addListener([this](const engine::OpArg&) { OnClickClose(); });
    UpdateButton->onClick.addListener([this](const engine::OpArg&) { OnClickUpdate(); });
    Log::line("[VersionCanvasHandler] Initiated ClickListeners...");
}

void VersionCanvasHandler::OnClickClose() {
    if (GameObject* canvas = VersionCanvas.get()) canvas->setActive(false);
    if (ScenesManager::SM) ScenesManager::SM->setCheckedUpdateNotification(true);
}

void VersionCanvasHandler::OnClickUpdate() {
    engine::Engine::current().platform().openAddress(AppConfig::current().updatePageUrl);
}
