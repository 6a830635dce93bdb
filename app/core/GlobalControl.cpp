#include "app/core/GlobalControl.h"

#include "app/core/AppConfig.h"
#include "app/core/SaveData.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

using engine::GameObject;
using engine::Log;

const std::string& GlobalControl::subDomainString() {
    static const std::string value = AppConfig::current().backendUrl;
    return value;
}

const std::string& GlobalControl::dashboardString() {
    static const std::string value = AppConfig::current().dashboardUrl;
    return value;
}

bool GlobalControl::hasInternetConnection() {
    try {
        return engine::Engine::current().platform().networkReachable();
    } catch (...) {
        return false;
    }
}

std::optional<std::string> GlobalControl::getEmail() { return SaveData::SD->read("email.txt", false); }
std::optional<std::string> GlobalControl::getToken() { return SaveData::SD->read("token.txt", false); }

void GlobalControl::OpenUpdatePage() { engine::Engine::current().platform().openAddress(AppConfig::current().updatePageUrl); }

void GlobalControl::TryCloseVersionCanvas() {
    Log::line("Attempting to find and close the version canvas.");
    if (GameObject* canvas = GameObject::find("versionCanvas"))
        canvas->setActive(false);
    else
        Log::line("Can't find the version canvas.");
}

void GlobalControl::awake() {
    if (!GC) {
        gameObject().setSurvivesSceneChange(true);
        GC = this;
        initViewControlSettings();
    } else if (GC != this) {
        GameObject::destroy(gameObject());
    }
    GC->setInternetStateImage();
}

void GlobalControl::onDestroy() {
    if (GC == this) GC = nullptr;  // only at shutdown
}

void GlobalControl::setInternetStateImage() {
    if (GameObject* image = GameObject::find("noInternetImage")) image->setActive(!hasInternetConnection());
}

void GlobalControl::initViewControlSettings() {
    if (!SaveData::SD->read("zoomSpeed.txt", false)) SaveData::SD->save("zoomSpeed.txt", "0.5");
    if (!SaveData::SD->read("rotateSpeed.txt", false)) SaveData::SD->save("rotateSpeed.txt", "75");
}
