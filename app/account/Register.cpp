#include "app/account/Register.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include "app/backend/RegexValidator.h"
#include "app/backend/StringHelper.h"
#include "app/backend/UntrustedServerError.h"
#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/core/Time.h"
#include "engine/core/Utf8.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"

using engine::GameObject;
using engine::InputField;
using engine::Log;
using engine::Text;
using Global::APICallTypes;
using Global::APIController;
using Global::Regexes;
using Global::RegexValidator;

namespace {

// What "\s" matches with Unicode classes: ASCII white space and the Unicode space separators.
bool isWhiteSpace(char32_t c) {
    // Both ends of each range count: 0x09 to 0x0D runs from tab to carriage return. The zero-width
    // space 0x200B lies just outside the last range and is kept.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The text with every run of white space removed.
std::string withoutWhiteSpace(std::string_view s) {
    // Goes by code point, not by byte, since a no-break space takes two bytes in UTF-8. "06 12"
    // becomes "0612".
    std::string out;
    for (const auto& ch : engine::Utf8::characters(s))
        if (!isWhiteSpace(ch.codePoint)) out.append(s.substr(ch.offset, ch.length));
    return out;
}

// A missing field gives null and a log line, not a failure, so every user of the result has to
// allow for null.
InputField* fieldNamed(const char* name) {
    GameObject* o = GameObject::find(name);
    InputField* field = o ? o->getComponent<InputField>() : nullptr;
    if (!field) Log::line(std::string("[Register] No input field \"") + name + "\" in the scene; add it to the registration form.");
    return field;
}

template <class T>
T* componentNamed(const char* name) {
    GameObject* o = GameObject::find(name);
    T* c = o ? o->getComponent<T>() : nullptr;
    if (!c) Log::line(std::string("[Register] No \"") + name + "\" of the expected kind in the scene; add it to the registration form.");
    return c;
}

engine::RectTransform* rectOf(GameObject* o) { return o ? o->getComponent<engine::RectTransform>() : nullptr; }

// A missing field and an empty one are treated alike; white space counts as text.
bool hasText(const InputField* field) { return field && !field->text().empty(); }

}  // namespace

void Register::start() {
    input_email = fieldNamed("InputEmail");
    input_name = fieldNamed("InputName");
    input_password = fieldNamed("InputPassword");
    input_password_check = fieldNamed("InputPassword2");
    input_company = fieldNamed("InputCompany");
    input_phone = fieldNamed("InputPhone");
    input_address = fieldNamed("InputAddress");
    input_postcode = fieldNamed("InputPostcode");
    input_country = fieldNamed("InputCountry");
    input_city = fieldNamed("InputCity");
    newsletterCheckbox = componentNamed<engine::Toggle>("AcceptToggle");
    avgCheckbox = componentNamed<engine::Toggle>("AVGToggle");
    registerButton = componentNamed<engine::Button>("RegisterButton");
    panel1 = GameObject::find("Panel1");
    panel2 = GameObject::find("Panel2");
    stepIndicator_ = componentNamed<Text>("StepIndicator");
    messageLabel_ = componentNamed<Text>("MessageLabel");

    // The slide time is in seconds and starts at zero for the first slide.
    ElapsedTime = 0.0f;
    FinishTime = 0.3f;

    auto* r1 = rectOf(panel1);
    auto* r2 = rectOf(panel2);
    if (!r1 || !r2) {
        Log::line("[Register] \"Panel1\" or \"Panel2\" (UI panels) missing; the form cannot slide between them.");
    } else {
        // Panel 1's place in the scene is the reference for all four slide positions, so it is
        // read before anything moves.
        pos1Ori = r1->anchoredPosition;
        // Panel 2 has to stand to the right of panel 1 before fitSlideToWidth runs, because that
        // method tells the current page from panel 2's x. Left at panel 1's place, it would be
        // taken for the page on show.
        r2->anchoredPosition = glm::vec2(pos1Ori.x + canvasWidth(), r2->anchoredPosition.y);
        fitSlideToWidth();
    }
    showStep();
}

// Without panel 1 or a root canvas the screen width stands in.
float Register::canvasWidth() const {
    auto* r1 = rectOf(panel1);
    engine::Canvas* canvas = r1 ? r1->rootCanvas() : nullptr;
    return canvas ? canvas->canvasSize().x : engine::Canvas::screenSize().x;
}

void Register::fitSlideToWidth() {
    auto* r1 = rectOf(panel1);
    auto* r2 = rectOf(panel2);
    const float width = canvasWidth();
    // update calls this every frame; an unchanged width must stop here, or the panels would be set
    // again each time. slideWidth_ starts at 0, so the first real width gets through.
    if (!r1 || !r2 || width == slideWidth_) return;
    // The page off the screen stays one canvas width away when the canvas changes (a tablet
    // turned, a window resized), so that it never shows at the edge.
    const bool firstPage = r2->anchoredPosition.x > pos1Ori.x;
    slideWidth_ = width;
    // With pos1Ori.x = 0 and a width of 800, pos1.x is -800, pos2Ori.x is 800 and pos2.x is 0:
    // both panels travel the same distance to the left.
    pos1 = pos1Ori - glm::vec2(width, 0.0f);
    pos2Ori = glm::vec2(pos1Ori.x + width, r2->anchoredPosition.y);
    pos2 = pos2Ori - glm::vec2(width, 0.0f);
    if (registering1 || registering2) return;  // a slide under way ends at the new places
    r1->anchoredPosition = firstPage ? pos1Ori : pos1;
    r2->anchoredPosition = firstPage ? pos2Ori : pos2;
}

void Register::update() {
    isAVGChecked();
    fitSlideToWidth();
    if (registering1) {
        // The time goes back to zero when a slide ends, because both directions share ElapsedTime
        // and the next one must start from its beginning.
        if (slide(pos1Ori, pos1, pos2Ori, pos2)) {
            ElapsedTime = 0.0f;
            registering1 = false;
        }
    }
    // A backward slide asked for during the forward one waits until that has finished.
    if (registering2 && !registering1) {
        if (slide(pos1, pos1Ori, pos2, pos2Ori)) {
            ElapsedTime = 0.0f;
            registering2 = false;
        }
    }
}

// Moves both panels by the same share of their way and returns true once panel 1 has arrived. The
// share comes from the total time, not from the last position, so new end places after a resize
// are taken up at once.
bool Register::slide(glm::vec2 from1, glm::vec2 to1, glm::vec2 from2, glm::vec2 to2) {
    auto* r1 = rectOf(panel1);
    auto* r2 = rectOf(panel2);
    if (!r1 || !r2) return true;  // nothing to move; the missing panel was logged at start
    ElapsedTime += engine::Time::deltaTime();
    // With FinishTime 0.3 and 0.15 seconds gone, t is 0.5 and the panels are halfway. The clamp
    // keeps a long frame from overshooting, and a FinishTime of zero jumps straight to the end.
    const float t = std::clamp(FinishTime > 0.0f ? ElapsedTime / FinishTime : 1.0f, 0.0f, 1.0f);
    r1->anchoredPosition = from1 + (to1 - from1) * t;
    r2->anchoredPosition = from2 + (to2 - from2) * t;
    return glm::distance(r1->anchoredPosition, to1) < 0.00001f;
}

void Register::isAVGChecked() {
    if (!registerButton) return;
    // The first page needs no consent, so the button works there. On the second page the switch
    // must be on, and a missing switch keeps the button off.
    registerButton->interactable = !sending && (!isRegistered || (avgCheckbox && avgCheckbox->isOn()));
}

void Register::goNextField() {
    GameObject* selected = engine::EventSystem::selectedObject();
    auto* field = selected ? selected->getComponent<InputField>() : nullptr;
    if (!field || field->isFocused() || field->moveToNextField()) return;
    // Enter on the step's last field sends the step as the button does; while the button waits
    // for the consent switch, the focus goes on to the switches instead.
    if (registerButton && registerButton->isInteractable()) registerButton->click();
    else engine::FocusNavigator::move(true);
}

void Register::goNext() {
    if (sending) return;
    if (isRegistered) submitRegisterForm2();
    else submitRegisterForm1();
}

void Register::goBack() {
    if (sending) return;  // the reply decides where the form goes
    // From the second page this only returns to the first; the page state changes at once, before
    // the panels have moved. From the first page it leaves the scene.
    if (isRegistered) {
        registering2 = true;
        isRegistered = false;
        setForwardLabel(kNextLabel);
        showStep();
        return;
    }
    if (ScenesManager::SM) ScenesManager::SM->goPrevScene();  // with no previous scene: the sign-in
}

void Register::submitRegisterForm1() {
    showMessage(nullptr);
    // Every check runs, so that every faulty field shows its message at once.
    const bool email = isValidEmail();
    const bool name = isValidName();
    const bool password = isValidPassword();
    const bool company = isValidCompany();
    const bool phone = IsValidPhone();
    if (!(email && name && password && company && phone)) return;
    isRegistered = true;
    registering1 = true;
    setForwardLabel(kRegisterLabel);
    showStep();
}

void Register::submitRegisterForm2() {
    if (sending) return;
    showMessage(nullptr);
    const bool address = isValidAddress();
    const bool postcode = isValidPostcode();
    const bool country = isValidCountry();
    const bool city = isValidCity();
    if (!(address && postcode && country && city)) return;

    // The request engine answers "" when offline, which must not pass for a registration.
    if (!GlobalControl::hasInternetConnection()) {
        Log::line("[Register] No internet connection; the registration was not sent.");
        showMessage(kOfflineMessage);
        return;
    }
    sending = true;
    isAVGChecked();
    showMessage(kSendingMessage, engine::Theme::current().textSecondary);
    startRoutine(sendRegistration(formValues()));
}

engine::Routine Register::sendRegistration(APIController::Values values) {
    co_await engine::WaitFrame{};
    std::string response;
    try {
        response = APIController::PostAndResponseAsync(APICallTypes::Register, values, "POST");
    } catch (const std::exception& e) {
        sending = false;
        Log::line(std::string("[Register] The registration could not be sent: ") + e.what());
        const bool untrusted = dynamic_cast<const UntrustedServerError*>(&e) != nullptr;
        showMessage(untrusted ? UntrustedServerError::kMessage : kUnreachableMessage);
        co_return;
    }
    sending = false;
    showMessage(nullptr);
    processRegister(response);
}

APIController::Values Register::formValues() const {
    auto text = [](const InputField* f) { return f ? f->text() : std::string(); };
    const engine::DeviceFacts device = engine::Engine::current().platform().deviceFacts();
    // PostAndResponseAsync sends a registration only with exactly 14 values and otherwise returns
    // an empty string. Values that are not there, such as an unticked newsletter, therefore go out
    // as empty text and are not left out. The phone number loses its white space here just as in
    // IsValidPhone, so what was checked is what is sent.
    return {
        {"email", text(input_email)},
        {"name", text(input_name)},
        {"password", text(input_password)},
        {"confirmPassword", text(input_password_check)},
        {"company", text(input_company)},
        {"newsletter", newsletterCheckbox && newsletterCheckbox->isOn() ? "1" : ""},
        {"phone", withoutWhiteSpace(text(input_phone))},
        {"address", text(input_address)},
        {"postcode", text(input_postcode)},
        {"country", text(input_country)},
        {"city", text(input_city)},
        {"os", device.operatingSystem},
        {"model", device.model},
        // The app-scoped identifier: a hardware address would let every app and server track the device.
        {"MAC", device.appDeviceId},
    };
}

void Register::processRegister(const std::string& response) {
    if (response == "1") {
        Log::line("[Register] Registration accepted; the account waits for activation by e-mail.");
        ScenesManager::SM->justRegistered = true;
        // The sign-in form opens with the address just registered.
        if (input_email) ScenesManager::SM->registeredEmail = input_email->text();
        ScenesManager::SM->changeToScene(Scenes::Login);
        return;
    }
    if (response.empty()) {
        // Nothing says the account exists: the user must not be sent to activate it.
        Log::line("[Register] The back end sent an empty reply; the registration is not confirmed.");
        showMessage(kNotConfirmedMessage);
        return;
    }
    displayError(response);
}

void Register::displayError(const std::string& errorData) {
    bool shown = false;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = errorData.find('|', begin);
        const std::string piece = errorData.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        Log::line(piece);
        if (piece.find("email") != std::string::npos && input_email) {
            showFieldReply(input_email, Global::Tools::StringHelper::StripTags(piece));
            shown = true;
        }
        if (end == std::string::npos) break;
        begin = end + 1;
    }
    // A refusal that names no e-mail fault would otherwise leave the user without any answer.
    if (!shown) showMessage(kRefusedMessage);
}

void Register::showMessage(const char* key, engine::Color color) {
    if (messageLabel_) {
        messageLabel_->show({key ? key : "", {}});
        messageLabel_->color = color;
    }
}

void Register::setForwardLabel(const char* label) {
    Text* text = registerButton ? registerButton->gameObject().getComponentInChildren<Text>(true) : nullptr;
    if (text) text->show({label, {}});
}

void Register::showStep() {
    if (stepIndicator_) stepIndicator_->show({"register.step", {{"step", std::int64_t{isRegistered ? 2 : 1}}, {"steps", std::int64_t{2}}}});
}

void Register::showFieldMessage(InputField* field, const engine::Message& message) {
    if (Text* text = fieldMessageLine(field, message.empty())) text->show(message);
}

void Register::showFieldReply(InputField* field, const std::string& reply) {
    if (Text* text = fieldMessageLine(field, reply.empty())) {
        text->forgetMessage();
        text->text = reply;
    }
}

Text* Register::fieldMessageLine(InputField* field, bool empty) {
    if (!field) return nullptr;
    // Under the field, so that what the user typed stays in it to be corrected.
    GameObject* line = field->gameObject().findChild("Error");
    if (!line && !empty) {
        line = &GameObject::create("Error");
        line->setParent(&field->gameObject(), false);
        auto& rect = line->addComponent<engine::RectTransform>();
        rect.anchorMin = glm::vec2(0.0f, 0.0f);
        rect.anchorMax = glm::vec2(1.0f, 0.0f);
        rect.pivot = glm::vec2(0.5f, 1.0f);
        rect.anchoredPosition = glm::vec2(0.0f, -2.0f);
        rect.sizeDelta = glm::vec2(-32.0f, 32.0f);
        auto& text = line->addComponent<Text>();
        text.fontSize = engine::Theme::current().captionSize;
        text.wrap = false;
        text.raycastTarget = false;
        text.alignment = Text::Alignment::MiddleLeft;
    }
    Text* text = line ? line->getComponent<Text>() : nullptr;
    if (text) text->color = red;
    if (auto* frame = field->gameObject().getComponent<engine::Image>())
        frame->borderColor = empty ? engine::Theme::current().divider : red;
    return text;
}

bool Register::fail(InputField* field, const char* message) {
    if (!field) return false;  // logged at start
    showFieldMessage(field, {message, {}});
    return false;
}

bool Register::pass(InputField* field) {
    showFieldMessage(field, engine::Message{});
    return true;
}

bool Register::isValidEmail() {
    if (hasText(input_email) && RegexValidator::IsValidRegex(Regexes::email, input_email->text())) return pass(input_email);
    return fail(input_email, "register.invalidEmail");
}

bool Register::isValidName() { return hasText(input_name) ? pass(input_name) : fail(input_name, "register.invalidName"); }

bool Register::isValidPassword() {
    if (!hasText(input_password) || !RegexValidator::IsValidRegex(Regexes::password, input_password->text()))
        return fail(input_password, "register.passwordRules");
    if (input_password_check && input_password->text() == input_password_check->text()) return pass(input_password);
    return fail(input_password, "register.passwordsDiffer");
}

bool Register::isValidCompany() { return hasText(input_company) ? pass(input_company) : fail(input_company, "register.invalidCompany"); }
bool Register::isValidAddress() { return hasText(input_address) ? pass(input_address) : fail(input_address, "register.invalidAddress"); }
bool Register::isValidPostcode() { return hasText(input_postcode) ? pass(input_postcode) : fail(input_postcode, "register.invalidPostcode"); }
bool Register::isValidCountry() { return hasText(input_country) ? pass(input_country) : fail(input_country, "register.invalidCountry"); }
bool Register::isValidCity() { return hasText(input_city) ? pass(input_city) : fail(input_city, "register.invalidCity"); }

bool Register::IsValidPhone() {
    if (!hasText(input_phone)) return pass(input_phone);
    if (RegexValidator::IsValidRegex(Regexes::phone, withoutWhiteSpace(input_phone->text()))) return pass(input_phone);
    return fail(input_phone, "register.invalidPhone");
}
