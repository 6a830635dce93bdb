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

void ScenesManager::goPrevScene() {
    if (prevScene == Scenes::None) return;
    currScene_ = prevScene;
    changeToScene(prevScene);
}

void ScenesManager::LogoutIfIncorrectLogin() {
    SaveData::SD->delete_("email.txt");
    SaveData::SD->delete_("token.txt");
    changeToScene(Scenes::Login);
}

void ScenesManager::BlockIfOlderVersion() {
    Log::line("Running in Quickfix mode. ignoring version check");
    if (!GlobalControl::hideVersionCanvas()) Log::line("[ScenesManager:BlockIfOlderVersion] Could not find the versionCanvas.");
}

void ScenesManager::sceneInitialization() {
    // Automatic rotation stays off: the orientation is fixed per scene.
    const bool landscape = currScene_ == Scenes::RuntimeViewer;
    engine::Engine::current().platform().setOrientation(landscape ? engine::Orientation::Landscape
                                                                  : engine::Orientation::Portrait);
    Log::line("[ScenesManager]  Current scene: " + sceneName(currScene_) +
              (landscape ? "Current orientation: Landscape" : "Current orientation: Portrait"));
}

void ScenesManager::update() {
    if (SM != this || !backKeyWatched_ || !engine::Input::backKeyDown()) return;
    Log::line("[ScenesManager] Escape button has been pressed.");
    backKeyWatched_ = false;  // the device back key acts once per run
    if (currScene_ == Scenes::Menu) {
        Log::line("[ScenesManager] Scene was 'Menu' quitting app.");
        engine::Engine::current().platform().requestQuit();
    }
    if (prevScene != Scenes::None) {
        currScene_ = prevScene;
        changeToScene(prevScene);
    }
}
