#pragma once

#include <string>

#include "app/core/Scenes.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class GameObject;
}

// Moves between scenes: the current and the previous scene, a one-step way back that falls back to
// the scene's parent where it would go nowhere or reload the scene shown, the device back key
// (which quits in the menu), the screen orientation per scene, and the version panel switched off.
class ScenesManager : public engine::Component {
public:
    static inline ScenesManager* SM = nullptr;

    Scenes currScene() const { return currScene_; }
    Scenes prevScene = Scenes::None;
    bool justRegistered = false;
    std::string registeredEmail;  // the address of the last registration of this run
    bool justRequestedQuotation = false;
    void setCheckedUpdateNotification(bool v) { checkedUpdateNotification_ = v; }
    bool checkedUpdateNotificationForTests() const { return checkedUpdateNotification_; }
    engine::Handle<engine::GameObject> saveData;  // set in the scene; the store is reached through SaveData::SD
    engine::Handle<engine::GameObject> loading;   // set in the scene; not used

    void changeToScene(Scenes scene);
    void goPrevScene();
    // Where goPrevScene goes now: the previous scene, or the parent of the scene shown when there
    // is none or it is the scene shown; None when neither exists.
    Scenes backTarget() const;
    // The scene a back leads to when there is no previous one: the scene's parent in its row (Menu
    // for MachineList, Settings, basket and Help; MachineList for RuntimeViewer; Login for
    // Register; basket for RequestPrice), the sign-in form for the demo's viewer.
    static Scenes parentScene(Scenes scene);

    // Removes the stored sign-in (kAccountFiles) and opens the sign-in form: the menu's "Sign out".
    void signOut();
    static constexpr const char* kAccountFiles[] = {"email.txt", "token.txt", "bearer.txt"};

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void LogoutIfIncorrectLogin();
    void BlockIfOlderVersion();
    void sceneInitialization();

    Scenes currScene_ = Scenes::PrivacyStatement;
    bool checkedUpdateNotification_ = false;
};
