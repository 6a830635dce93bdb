/*
 * Decides whether the first scene may pass on to sign-in. performPolicyCheck runs at scene start
 * and again from the accept control: a stored "True" or an acceptance earlier in this run leads on
 * to sign-in, and otherwise the switch must be on. update keeps the accept button in step with
 * that switch. When the acceptance cannot be stored, two static flags carry it: one for the rest
 * of the run, one for a single notice.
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
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"

using engine::Log;

void PrivacyStatementController::performPolicyCheck() {
    const std::string path = (std::filesystem::path(SaveData::SD->persistentPath) / "privacyStatement.txt").string();
    Log::line("PATH: " + path);
    bool accepted = false;
    if (!std::filesystem::exists(path)) {
        Log::line("[PrivacyStatementController:PerformPolicyCheck] File could not be found.");
    } else if (SaveData::SD->read("privacyStatement.txt", false) == std::optional<std::string>("True")) {
        Log::line("[PrivacyStatementController:PerformPolicyCheck] Statement has been accepted.");
        ScenesManager::SM->changeToScene(Scenes::Login);
        accepted = true;
    }
    // The store has no acceptance but this run does, so coming back to this scene neither asks
    // again nor tries another save.
    if (acceptedThisRun_ && !accepted) {
        ScenesManager::SM->changeToScene(Scenes::Login);
        return;
    }
    engine::GameObject* toggleObject = engine::GameObject::find("AcceptToggle");
    auto* toggle = toggleObject ? toggleObject->getComponent<engine::Toggle>() : nullptr;
    if (toggle && toggle->isOn()) {
        // Sign-in follows whether or not the save worked; the first failed one sets both flags, so
        // the notice is raised once.
        if (!SaveData::SD->save("privacyStatement.txt", "True") && !acceptedThisRun_) {
            Log::line(std::string("[PrivacyStatementController] ") + kReadOnlyNotice);
            acceptedThisRun_ = true;
            readOnlyNoticePending_ = true;
        }
        ScenesManager::SM->changeToScene(Scenes::Login);
    }
}

void PrivacyStatementController::update() {
    // "Continue" does nothing while the switch is off, so it does not look as if it would.
    engine::GameObject* toggleObject = engine::GameObject::find("AcceptToggle");
    auto* toggle = toggleObject ? toggleObject->getComponent<engine::Toggle>() : nullptr;
    engine::GameObject* accept = engine::GameObject::find("AcceptButton");
    auto* button = accept ? accept->getComponent<engine::Button>() : nullptr;
    // Without a switch in the scene the button stays disabled.
    if (button) button->interactable = toggle && toggle->isOn();
}

bool PrivacyStatementController::takeReadOnlyNotice() {
    // Reading clears the flag, so a second call returns false until another acceptance fails to be
    // stored.
    const bool pending = readOnlyNoticePending_;
    readOnlyNoticePending_ = false;
    return pending;
}

void PrivacyStatementController::openStatement() {
    engine::Engine::current().platform().openAddress(AppConfig::current().privacyDocumentUrl);
}
