/*
 * Runs the main menu: start reads the dealer's number and the account from the store, and
 * buttonClick turns a button's name into a scene change. "Support" takes a longer way: it dials,
 * leaves a notice in a static member and loads the menu again, and the start of that new menu
 * shows the notice once. Texts are passed as catalogue keys with their arguments.
 */
#include "app/core/MenuController.h"

#include "app/core/SaveData.h"
#include "app/core/ScenesManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Platform.h"
#include "engine/ui/Text.h"

using engine::GameObject;

namespace {

engine::Text* textAt(const char* path) {
    GameObject* o = GameObject::find(path);
    return o ? o->getComponent<engine::Text>() : nullptr;
}

// Found while hidden, too: the notice starts inactive.
GameObject* supportNoticeObject() {
    GameObject* canvas = GameObject::find("Canvas");
    return canvas ? canvas->findChild("SupportNotice") : nullptr;
}

}  // namespace

void MenuController::start() {
    // A missing file reads as none: the support call then dials "tel:+" alone.
    std::optional<std::string> stored;
    // A read that throws gives "0" as the number; a missing value becomes an empty string, which
    // supportNotice answers with its no-number text.
    bool failed = false;
    try {
        stored = SaveData::SD->read("dealer_phone_number.txt", false);
    } catch (...) {
        failed = true;
    }
    phoneNum = failed ? std::string(1, '0') : stored.value_or(std::string());
    showAccount();
    if (GameObject* notice = supportNoticeObject()) notice->setActive(false);
    // Runs after the notice was switched off above, or it would be hidden again at once. Clearing
    // the message keeps later visits to the menu from repeating it.
    if (!pendingNotice_.empty()) {
        showSupportNotice(pendingNotice_);
        pendingNotice_ = {};
    }
}

void MenuController::showAccount() {
    // Which account is signed in: its e-mail and dealer. Nothing to sign out of without one.
    const auto email = SaveData::SD ? SaveData::SD->read("email.txt", false) : std::nullopt;
    const auto dealer = SaveData::SD ? SaveData::SD->read("dealer_name.txt", false) : std::nullopt;
    // An empty stored e-mail counts as signed out, just like a missing one. The message then stays
    // empty, and a dealer name is not shown by itself.
    const bool signedIn = email && !email->empty();
    if (engine::Text* label = textAt("AccountLabel")) {
        engine::Message text;
        if (signedIn && dealer && !dealer->empty()) text = {"menu.signedInWithDealer", {{"email", *email}, {"dealer", *dealer}}};
        else if (signedIn) text = {"menu.signedIn", {{"email", *email}}};
        label->show(text);
    }
    if (GameObject* button = GameObject::find("SignOutButton")) button->setActive(signedIn);
}

// The stored number has no plus sign, so it is added here: "3212345" shows as "+3212345", with the
// calling text if canDial is true and the cannot-call text if not.
engine::Message MenuController::supportNotice(const std::string& phoneNum, bool canDial) {
    if (phoneNum.empty()) return {"menu.noSupportNumber", {}};
    const std::string number = "+" + phoneNum;
    if (canDial) return {"menu.calling", {{"number", number}}};
    return {"menu.cannotCall", {{"number", number}}};
}

void MenuController::showSupportNotice(const engine::Message& text) {
    GameObject* notice = supportNoticeObject();
    if (!notice) return;
    if (GameObject* label = notice->findChild("Text"))
        if (auto* t = label->getComponent<engine::Text>()) t->show(text);
    notice->setActive(true);
}

void MenuController::hideSupportNotice() {
    if (GameObject* notice = supportNoticeObject()) notice->setActive(false);
}

void MenuController::signOut() {
    if (ScenesManager::SM) ScenesManager::SM->signOut();
}

void MenuController::buttonClick(std::string button) {
    auto* sm = ScenesManager::SM;
    if (button == "Machine") sm->changeToScene(Scenes::MachineList);
    else if (button == "Basket") sm->changeToScene(Scenes::basket);
    else if (button == "Settings") sm->changeToScene(Scenes::Settings);
    else if (button == "Help") sm->changeToScene(Scenes::Help);
    else if (button == "Support") {
        auto& platform = engine::Engine::current().platform();
        platform.openAddress("tel:+" + phoneNum);
        // A desktop has no dialer of its own (a "tel:" handler may open, or nothing visible
        // happens): the number shows on screen to be called from a phone.
        pendingNotice_ = supportNotice(phoneNum, platform.family() != engine::PlatformFamily::Desktop);
        // Comes after the notice is stored, because the menu loaded here picks it up in its start.
        sm->changeToScene(Scenes::Menu);
    } else {
        // A name not matched above just loads the menu again.
        sm->changeToScene(Scenes::Menu);
    }
}

void MenuController::attachChangeSceneEvent(const std::string& name) {
    const Scenes scene = sceneNamed(name);
    if (scene != Scenes::None) ScenesManager::SM->changeToScene(scene);
}
