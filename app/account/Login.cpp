#include "app/account/Login.h"

#include <filesystem>

#include "app/backend/APIController.h"
#include "app/backend/LoginJSON_2.h"
#include "app/backend/UntrustedServerError.h"
#include "app/core/AppConfig.h"
#include "app/core/GlobalControl.h"
#include "app/core/PrivacyStatementController.h"
#include "app/core/SaveData.h"
#include "app/core/ScenesManager.h"
#include "app/machines/Machine.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"

using engine::GameObject;
using engine::Log;
using Global::APICallTypes;
using Global::APIController;

namespace {

constexpr const char* kWrongCredentials = "de email of het wachtwoord is niet correct";
// The back end's answer while it holds sign-ins back after repeated failures: shown as it stands.
constexpr const char* kTooManyAttempts = "Too many sign-in attempts. Please try again later.";

engine::InputField* fieldNamed(const char* name) {
    GameObject* o = GameObject::find(name);
    return o ? o->getComponent<engine::InputField>() : nullptr;
}

// A real sign-in ends the demo of this run: the basket request is refused only in demo mode.
void leaveDemo() {
    if (GlobalControl::GC) GlobalControl::GC->DEMO = false;
}

}  // namespace

void Login::start() {
    showLogin(false);
    if (GameObject* label = GameObject::find("MessageLabel")) msgLabel = label->getComponent<engine::Text>();
    isJustRegistered();
    initializationCheck();
    system = engine::EventSystem::current();
}

void Login::showMessage(const engine::Message& message) {
    if (msgLabel) msgLabel->show(message);
}

void Login::showReply(const std::string& text) {
    if (!msgLabel) return;
    msgLabel->forgetMessage();
    msgLabel->text = text;
}

void Login::showLogin(bool state) {
    for (const char* name : {"InputEmail", "InputPassword", "LoginButton", "SignUpText"}) {
        GameObject* o = GameObject::find(name);
        if (auto* group = o ? o->getComponent<engine::CanvasGroup>() : nullptr) group->alpha = state ? 1.0f : 0.0f;
    }
    // While the form is hidden a short notice says what is happening.
    if (GameObject* busy = GameObject::find("SigningIn")) busy->getComponent<engine::CanvasGroup>()->alpha = state ? 0.0f : 1.0f;
}

void Login::isJustRegistered() {
    if (!ScenesManager::SM || !ScenesManager::SM->justRegistered || !msgLabel) return;
    // A darker green than the theme's at body size: the one thing to do next must be readable.
    msgLabel->color = engine::Color::rgb8(46, 110, 40);
    msgLabel->fontSize = engine::Theme::current().bodySize;
    msgLabel->bold = true;
    msgLabel->show({"login.activate", {}});
    if (engine::InputField* email = fieldNamed("InputEmail"); email && email->text().empty())
        email->setTextWithoutNotify(ScenesManager::SM->registeredEmail);
}

void Login::initializationCheck() {
    if (!std::filesystem::exists(std::filesystem::path(SaveData::SD->persistentPath) / "token.txt")) {
        showLogin(true);
        // A sign-in would work for this run only, and the next start would ask again unexplained.
        // The privacy gate could not keep its acceptance: said once, here, where the user goes on.
        if (PrivacyStatementController::takeReadOnlyNotice()) {
            showMessage({PrivacyStatementController::kReadOnlyNotice, {}});
        } else if (std::string why; !SaveData::SD->canWrite(&why)) {
            Log::line("[Login:InitalizationCheck] The data folder cannot be written (" + why +
                      "); a sign-in would not be kept.");
            showMessage({"login.cannotSaveSignIn", {}});
        }
        return;
    }
    if (GlobalControl::hasInternetConnection()) {
        // A renewal uses the stored refresh token up: with a full or read-only data folder the new
        // one could not be kept and the next start would be refused. The stored sign-in stays as it
        // is instead, and the user is told why nothing moves.
        if (std::string why; !SaveData::SD->canWrite(&why)) {
            Log::line("[Login:InitalizationCheck] The data folder cannot be written (" + why + "); the sign-in is kept and not renewed.");
            showLogin(true);
            showMessage({"login.cannotSaveKept", {}});
            return;
        }
        std::string reply;
        try {
            reply = APIController::PostAndResponseAsync(APICallTypes::AutoLogin, APIController::Values{}, "POST");
        } catch (const UntrustedServerError& e) {
            Log::line(std::string("[Login:InitalizationCheck] Renewal failed: ") + e.what());
            showLogin(true);
            showMessage({UntrustedServerError::kMessage, {}});
            return;
        } catch (const std::exception& e) {
            // The back end could not be reached: the form lets the user sign in again.
            Log::line(std::string("[Login:InitalizationCheck] Renewal failed: ") + e.what());
            showLogin(true);
            showMessage({"login.renewUnreachable", {}});
            return;
        }
        ProcessAutoLogin(reply);
    } else {
        Log::line("[InitalizationCheck] No internet connection available. Cannot check latest credentials..");
        ScenesManager::SM->changeToScene(Scenes::Menu);
    }
}

void Login::ProcessAutoLogin(const std::string& response) {
    if (response == "false") {
        showLogin(true);
        return;
    }
    // A renewal is good only with a new access token; an empty, unreadable or error reply
    // leaves the stored sign-in as it is and shows the form.
    std::optional<LoginJSON_2> reply;
    try {
        reply = LoginJSON_2::parse(response);
    } catch (const std::exception&) {
        reply.reset();
    }
    if (!reply || reply->errors || !reply->access_token || reply->access_token->empty()) {
        Log::line("[Login:ProcessAutoLogin] The renewal was not accepted; showing the sign-in form.");
        showLogin(true);
        // Not a refusal ("false"): the back end failed or sent something unreadable, so the form
        // alone would look as if the sign-in had ended for no reason.
        showMessage({"login.renewFailed", {}});
        return;
    }
    SaveData::SD->save("bearer.txt", *reply->access_token);
    leaveDemo();
    ScenesManager::SM->changeToScene(Scenes::Menu);
}

bool Login::FieldHasInput(engine::InputField* field, const std::string& desc) {
    if (field && !field->text().empty()) return true;
    showMessage({"login.fieldEmpty", {{"field", desc}}});
    return false;
}

void Login::submitLoginForm() {
    engine::InputField* email = fieldNamed("InputEmail");
    engine::InputField* password = fieldNamed("InputPassword");
    showMessage({});
    if (!FieldHasInput(email, "Email") || !FieldHasInput(password, "Password")) {
        Log::line("[Login] Either the 'Email' or 'Password' field is empty.");
        return;
    }
    APIController::Values values = {{"email", email->text()}, {"password", password->text()}};
    std::string reply;
    try {
        reply = APIController::PostAndResponseAsync(APICallTypes::Login, values, "POST");
    } catch (const UntrustedServerError& e) {
        Log::line(std::string("[Login] Sign-in failed: ") + e.what());
        showMessage({UntrustedServerError::kMessage, {}});
        return;
    } catch (const std::exception& e) {
        Log::line(std::string("[Login] Sign-in failed: ") + e.what());
        showMessage({"login.unreachable", {}});
        return;
    }
    newLogin(reply);
}

void Login::newLogin(const std::string& response) {
    if (response.empty()) {
        Log::line("[Login] No reply to the sign-in (no connection).");
        showMessage({"register.offline", {}});
        return;
    }
    LoginJSON_2 reply;
    try {
        reply = LoginJSON_2::parse(response);
    } catch (const std::exception& e) {
        Log::line(std::string("[Login] The sign-in reply could not be read: ") + e.what());
        showMessage({"login.unreadable", {}});
        return;
    }
    if (reply.errors && (*reply.errors == kWrongCredentials || reply.errors->empty())) {
        showMessage({"login.invalidCredentials", {}});
        return;
    }
    if (reply.errors && *reply.errors == kTooManyAttempts) {
        Log::line("[Login] The back end holds sign-ins back for a while after repeated failures.");
        showReply(kTooManyAttempts);  // the back end's own words
        return;
    }
    // Any other error, or a reply without an access token or with an empty one, is no sign-in
    // either: the renewal is judged the same way.
    if (reply.errors || !reply.access_token || reply.access_token->empty()) {
        Log::line("[Login] The back end refused the sign-in.");
        showMessage({"login.refused", {}});
        return;
    }
    SaveData& sd = *SaveData::SD;
    sd.delete_("MachineData.txt");
    sd.save("email.txt", reply.email);
    sd.save("bearer.txt", reply.access_token);
    sd.save("dealer_name.txt", reply.dealer_name);
    sd.save("dealer_phone_number.txt", reply.dealer_phone_number);
    leaveDemo();
    ScenesManager::SM->changeToScene(Scenes::Menu);
}

void Login::goToRegisterScreen() { ScenesManager::SM->changeToScene(Scenes::Register); }

void Login::doDemo() {
    GlobalControl::GC->setSelectedMachine(
        std::make_shared<MachineList::Machine>(0, "cratewise" + AppConfig::current().bundleSuffix, "Cratewise", 2));
    GlobalControl::GC->DEMO = true;
    ScenesManager::SM->changeToScene(Scenes::RuntimeViewer);
}

void Login::resetPass() {
    engine::Engine::current().platform().openAddress(GlobalControl::dashboardString() + "/forgot-password");
}

void Login::goNextInput() {
    GameObject* selected = engine::EventSystem::selectedObject();
    auto* selectable = selected ? selected->getComponent<engine::Selectable>() : nullptr;
    engine::Selectable* down = selectable ? selectable->findSelectableOnDown() : nullptr;
    auto* field = down ? down->gameObject().getComponent<engine::InputField>() : nullptr;
    if (field) startRoutine(SelectInputField(field));
}

engine::Routine Login::SelectInputField(engine::InputField* field) {
    auto target = field->handle<engine::InputField>();
    co_await engine::WaitSeconds{0.1};
    // A field pressed meanwhile keeps the focus: the user chose where to type.
    if (engine::EventSystem::selectedObject() != nullptr) co_return;
    if (engine::InputField* f = target.get()) {
        engine::EventSystem::setSelected(&f->gameObject());
        f->activateInputField();
    }
}
