#include "app/core/ScenesManager.h"

#include "app/core/GlobalControl.h"
#include "app/core/SaveData.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/input/Input.h"

using engine::GameObject;
using engine::Log;

void ScenesManager::awake() {
    if (!SM) {
        gameObject().setSurvivesSceneChange(true);
        SM = this;
        // The scene shown is the first one: the privacy statement, or another one that a
        // developer or a test started in; the way back must know where it is.
        const Scenes first = sceneNamed(engine::Engine::current().activeSceneName());
        if (first != Scenes::None) currScene_ = first;
    } else if (SM != this) {
        GameObject::destroy(gameObject());
    }
    SM->sceneInitialization();
    SM->BlockIfOlderVersion();
}

void ScenesManager::onDestroy() {
    if (SM == this) SM = nullptr;  // only at shutdown
}

void ScenesManager::changeToScene(Scenes scene) {
    prevScene = currScene_;
    currScene_ = scene;
    Log::line("[ScenesManager] Changing to scene: " + sceneName(scene));
    engine::Engine::current().loadScene(sceneName(scene));
}

Scenes ScenesManager::parentScene(Scenes scene) {
    // The demo starts at the sign-in form and has no machine list: its way back leads there.
    if (scene == Scenes::RuntimeViewer && GlobalControl::GC && GlobalControl::GC->DEMO) return Scenes::Login;
    return sceneRow(scene).parent;
}

Scenes ScenesManager::backTarget() const {
    // The way back is one step deep, and going back records the target as previous scene: a
    // second back would reload the scene shown. That back, and one with no previous scene, goes
    // to the scene's parent instead, so no path of scenes traps the user.
    if (prevScene != Scenes::None && prevScene != currScene_) return prevScene;
    return parentScene(currScene_);
}

void ScenesManager::goPrevScene() {
    const Scenes target = backTarget();
    if (target == Scenes::None) return;
    currScene_ = target;
    changeToScene(target);
}

void ScenesManager::signOut() {
    Log::line("[ScenesManager] Signing out.");
    LogoutIfIncorrectLogin();
}

void ScenesManager::LogoutIfIncorrectLogin() {
    // The account's sign-in, and with it every credential: no token outlives a sign-out. Kept
    // machines and settings stay on the device.
    for (const char* file : kAccountFiles) SaveData::SD->delete_(file);
    changeToScene(Scenes::Login);
}

void ScenesManager::BlockIfOlderVersion() {
    Log::line("Running in Quickfix mode. ignoring version check");
    if (!GlobalControl::hideVersionCanvas()) Log::line("[ScenesManager:BlockIfOlderVersion] Could not find the versionCanvas.");
}

void ScenesManager::sceneInitialization() {
    // On a phone automatic rotation stays off: the orientation is fixed per scene. A tablet and a
    // desktop window show every scene as they are held or sized, and the line names that one.
    engine::Platform& platform = engine::Engine::current().platform();
    bool landscape = sceneRow(currScene_).landscape;
    if (platform.formFactor() == engine::FormFactor::Phone)
        platform.setOrientation(landscape ? engine::Orientation::Landscape : engine::Orientation::Portrait);
    else
        landscape = platform.orientation() == engine::Orientation::Landscape;
    Log::line("[ScenesManager]  Current scene: " + sceneName(currScene_) +
              (landscape ? "Current orientation: Landscape" : "Current orientation: Portrait"));
}

void ScenesManager::update() {
    // The device back key works at every press, in every scene (a key that went dead after its
    // first use left the user without a way back).
    if (SM != this || !engine::Input::backKeyDown()) return;
    Log::line("[ScenesManager] Escape button has been pressed.");
    if (currScene_ == Scenes::Menu) {
        Log::line("[ScenesManager] Scene was 'Menu' quitting app.");
        engine::Engine::current().platform().requestQuit();
        return;
    }
    goPrevScene();
}
