#include "app/core/GlobalControl.h"

#include "app/core/AppConfig.h"
#include "app/core/Language.h"
#include "app/core/TextSize.h"
#include "app/core/SaveData.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/net/UrlParts.h"

using engine::GameObject;
using engine::Log;

const std::string& GlobalControl::subDomainString() {
    // Copied on the first call and kept, so a later change to AppConfig::current() does not show
    // here.
    static const std::string value = AppConfig::current().backendUrl;
    return value;
}

const std::string& GlobalControl::dashboardString() {
    static const std::string value = AppConfig::current().dashboardUrl;
    return value;
}

bool GlobalControl::hideVersionCanvas() {
    GameObject* canvas = GameObject::find("versionCanvas");
    if (canvas) canvas->setActive(false);
    return canvas != nullptr;
}

bool GlobalControl::hasInternetConnection() {
    try {
        // The back end is the service the app needs; on this device it needs no other network.
        static const std::string host = engine::UrlParts::parse(subDomainString()).host;
        return engine::Engine::current().platform().hostReachable(host);
    } catch (...) {
        return false;
    }
}

namespace {

// The store exists before any scene code runs; a caller too early gets none and a log line.
std::optional<std::string> readStored(const char* file) {
    if (!SaveData::SD) {
        Log::line(std::string("[GlobalControl] The local store does not exist yet; ") + file + " reads as empty.");
        return std::nullopt;
    }
    return SaveData::SD->read(file, false);
}

}  // namespace

std::optional<std::string> GlobalControl::getEmail() { return readStored("email.txt"); }
std::optional<std::string> GlobalControl::getToken() { return readStored("token.txt"); }

void GlobalControl::OpenUpdatePage() { engine::Engine::current().platform().openAddress(AppConfig::current().updatePageUrl); }

void GlobalControl::TryCloseVersionCanvas() {
    Log::line("Attempting to find and close the version canvas.");
    if (!hideVersionCanvas()) Log::line("Can't find the version canvas.");
}

void GlobalControl::awake() {
    if (!GC) {
        gameObject().setSurvivesSceneChange(true);
        GC = this;
        initViewControlSettings();
        Language::applyKept();
        TextSize::applyKept();
    } else if (GC != this) {
        GameObject::destroy(gameObject());
    }
    GC->setInternetStateImage();
}

void GlobalControl::update() {
    // The strip follows the network while a scene is open, not only when the next one opens.
    if (GC != this || engine::Time::time() - lastReachabilityCheck_ < kReachabilityInterval) return;
    lastReachabilityCheck_ = engine::Time::time();
    setInternetStateImage();
}

void GlobalControl::onDestroy() {
    // The check matters for duplicates: their destruction must not clear the pointer to the
    // survivor.
    if (GC == this) GC = nullptr;  // only at shutdown
}

void GlobalControl::setInternetStateImage() {
    // Found when the scene opens (while it is still on) and kept: the network may come back or go
    // while the scene is shown.
    if (GameObject* image = GameObject::find("noInternetImage")) internetStateImage_ = engine::Handle<GameObject>(image->weak_from_this());
    if (GameObject* image = internetStateImage_.get()) image->setActive(!hasInternetConnection());
}

void GlobalControl::initViewControlSettings() {
    // A default is written only where reading gives nothing, so values stored earlier are kept.
    if (!SaveData::SD->read("zoomSpeed.txt", false)) SaveData::SD->save("zoomSpeed.txt", "0.5");
    if (!SaveData::SD->read("rotateSpeed.txt", false)) SaveData::SD->save("rotateSpeed.txt", "75");
}
