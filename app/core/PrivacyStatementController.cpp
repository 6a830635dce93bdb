/*
 * Moves on to the sign-in scene when acceptance is already stored or the toggle is on, and
 * otherwise stays. The same check serves scene start and the accept control, so it looks at the
 * file first and then at the toggle each time.
 */
#include "app/core/PrivacyStatementController.h"

#include <filesystem>

#include "app/core/AppConfig.h"
#include "app/core/SaveData.h"
#include "app/core/ScenesManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/ui/Toggle.h"

using engine::Log;

void PrivacyStatementController::performPolicyCheck() {
    const std::string path = (std::filesystem::path(SaveData::SD->persistentPath) / "privacyStatement.txt").string();
    Log::line("PATH: " + path);
    if (!std::filesystem::exists(path)) {
        Log::line("[PrivacyStatementController:PerformPolicyCheck] File could not be found.");
    } else if (SaveData::SD->read("privacyStatement.txt", false) == std::optional<std::string>("True")) {
        Log::line("[PrivacyStatementController:PerformPolicyCheck] Statement has been accepted.");
        ScenesManager::SM->changeToScene(Scenes::Login);
    }
    engine::GameObject* toggleObject = engine::GameObject::find("AcceptToggle");
    auto* toggle = toggleObject ? toggleObject->getComponent<engine::Toggle>() : nullptr;
    // A scene without the toggle counts as not accepted.
    if (toggle && toggle->isOn()) {
        // Stored before leaving, so that the next start finds the acceptance in the file.
        SaveData::SD->save("privacyStatement.txt", "True");
        ScenesManager::SM->changeToScene(Scenes::Login);
    }
}

void PrivacyStatementController::openStatement() {
    engine::Engine::current().platform().openAddress(AppConfig::current().privacyDocumentUrl);
}
