/*
 * Checks the request form, sends it as a mail and closes the order once the back end has accepted
 * it. executeOrdering validates both address groups, gives copies of their texts to a new
 * EmailHandler and starts awaitMail, which watches that handler frame by frame. Only an outcome of
 * Sent leads on to finishOrdering, which saves the addresses, changes the scene and empties the
 * basket; other outcomes bring back the form with a notification. sending_ spans the wait and
 * blocks a second submit.
 */
#include "app/basket/RequestPrice.h"

#include <exception>

#include "app/backend/APIController.h"
#include "app/backend/Pcre2Pattern.h"
#include "app/basket/BasketManager.h"
#include "app/basket/EmailHandler.h"
#include "app/basket/InputHandler.h"
#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

using engine::GameObject;
using engine::InputField;
using engine::Log;
using Global::APICallTypes;
using Global::APIController;

const std::string RequestPrice::EMAIL_REGEX =
    "^(([\\w-]+\\.)+[\\w-]+|([a-zA-Z]{1}|[\\w-]{1,}))@((([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\\.([0-1]?"
    "\r\n\t\t\t[0-9]{1,2}|25[0-5]|2[0-4][0-9])\\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\\.([0-1]?"
    "\r\n\t\t\t[0-9]{1,2}|25[0-5]|2[0-4][0-9])){1}|([a-zA-Z0-9]+[\\w-]+\\.)+[a-zA-Z]{1}[a-zA-Z0-9-]{1,23})$";

// The number is a prefix, then 3 or 4 digits, then 4 digits, with an optional hyphen or single
// space between them. "020-1234567" splits into 020, 123 and 4567; "+31 20 1234567" takes the
// international branch. An extension is written " x12" or " ext12", with no space before its
// digits.
const std::string RequestPrice::PHONE_REGEX =
    "^((\\+\\d{1,3}(-| )?\\(?\\d\\)?(-| )?\\d{1,5})|(\\(?\\d{2,6}\\)?))(-| )?(\\d{3,4})(-| )?(\\d{4})(( x| ext)\\d{1,5}){0,1}$";

namespace {

// The fallback is static because a reference is returned: it must outlive the call when the field
// is null.
const std::string& textOf(const InputField* field) {
    static const std::string none;
    return field ? field->text() : none;
}

void setShown(const engine::Handle<GameObject>& object, bool shown) {
    if (GameObject* o = object.get()) o->setActive(shown);
}

}  // namespace

// The look-ups come before the hiding, as GameObject::find would no longer see the popup or the
// notification afterwards. The notification's own text is kept as failureMessage_, since
// showNotification may later overwrite the label.
void RequestPrice::start() {
    if (GameObject* popup = GameObject::find("wrongInput")) {
        errorMsg = popup->handle();
        GameObject* text = GameObject::find("wrongInput/Text");
        errText = text ? text->getComponent<engine::Text>() : nullptr;
    }
    if (GameObject* notification = GameObject::find("Notification")) {
        errorMail = notification->handle();
        if (GameObject* text = notification->findChild("Text"))
            if (auto* t = text->getComponent<engine::Text>()) failureMessage_ = t->message();
    }
    if (!errorMsg || !errText || !errorMail) {
        Log::line("[RequestPrice] \"wrongInput\" with its \"Text\", or \"Notification\", is missing from the request form.");
    }
    setShown(errorMsg, false);
    setShown(errorMail, false);
    showSending(false);

    findFields("RequestPrice");
}

// The order is that of EmailHandler::Details, which executeOrdering fills by index;
// performInputCheck also relies on the e-mail being at index 4.
void RequestPrice::populateFields() {
    bFields = {bAddress, bPostal, bCity, bCountry, bEmail};
    dFields = {dAddress, dPostal, dCity, dCountry, dEmail};
}

// A null text stands for the message kept at start. It is written again on each such call, so a
// "too large" text from an earlier attempt does not remain.
void RequestPrice::showNotification(bool shown, const char* text) {
    const engine::Message shownText = text ? engine::Message{text, {}} : failureMessage_;
    if (GameObject* notification = errorMail.get(); notification && shown && !shownText.empty())
        if (GameObject* label = notification->findChild("Text"))
            if (auto* t = label->getComponent<engine::Text>()) t->show(shownText);
    setShown(errorMail, shown);
}

void RequestPrice::showSending(bool shown) {
    // Found on the first call (at start, while it is still active): look-ups skip inactive objects.
    if (!sendingSign_) {
        if (GameObject* sign = GameObject::find("SendingSign")) sendingSign_ = sign->handle();
    }
    setShown(sendingSign_, shown);
    // The submit button is the reverse of the sign. goNextField asks the same button, so Enter is
    // blocked during sending too.
    if (GameObject* submit = GameObject::find("SubmitButton")) {
        if (auto* button = submit->getComponent<engine::Button>()) button->interactable = !shown;
    }
}

void RequestPrice::executeOrdering() {
    // A submit under way is not repeated: the mail would reach the service desk twice.
    if (sending_) return;
    showNotification(false);
    if (!GlobalControl::hasInternetConnection()) {
        showNotification(true);
        return;
    }
    populateFields();
    // Billing is checked first and a failure ends the submit, so the popup names one group at a
    // time.
    if (!performInputCheck(bFields, "Billing")) return;
    if (!performInputCheck(dFields, "Delivery")) return;

    EmailHandler::Details billingDetails;
    EmailHandler::Details deliveryDetails;
    for (std::size_t i = 0; i < 5; ++i) {
        billingDetails[i] = textOf(bFields[i]);
        deliveryDetails[i] = textOf(dFields[i]);
    }

    // Each submit gets its own handler, because the flags in EmailHandler are not reset between
    // mails.
    EmailHandler& mail = gameObject().addComponent<EmailHandler>();
    bool handedOver = false;
    try {
        handedOver = mail.Send(billingDetails, deliveryDetails);
    } catch (const std::exception& e) {
        // The layout could not be fetched: nothing was posted, and the user is told.
        Log::line(std::string("[RequestPrice] The mail layout could not be fetched: ") + e.what());
    }
    if (!handedOver) {
        // An outcome of NotSent passes null here and so shows the general failure text.
        showNotification(true, mail.outcome() == EmailHandler::Outcome::TooLarge ? InputHandler::kTooLarge : nullptr);
        return;
    }
    sending_ = true;
    showSending(true);
    // The routine gets a handle, not the reference, since the component may be destroyed while it
    // waits; awaitMail then treats the outcome as Failed.
    startRoutine(awaitMail(mail.handle<EmailHandler>()));
}

engine::Routine RequestPrice::awaitMail(engine::Handle<EmailHandler> mail) {
    // Polled once per frame, like the bundle download, so the screen stays alive meanwhile.
    while (mail && mail->outcome() == EmailHandler::Outcome::Pending) co_await engine::WaitFrame{};
    const auto outcome = mail ? mail->outcome() : EmailHandler::Outcome::Failed;
    // Cleared for every outcome, so that a refused mail can be submitted again.
    sending_ = false;
    showSending(false);
    if (outcome != EmailHandler::Outcome::Sent) {
        Log::line("[RequestPrice] The back end did not accept the price-request mail; the form and the basket are kept.");
        showNotification(true, outcome == EmailHandler::Outcome::TooLarge ? InputHandler::kTooLarge : nullptr);
        co_return;
    }
    finishOrdering();
}

// Saves the texts as the fields hold them now, not the copies given to the mail. They are read
// before the scene change, while the form is still there.
void RequestPrice::finishOrdering() {
    APIController::Values values = {
        {"bAddress", textOf(bAddress)}, {"bPostal", textOf(bPostal)}, {"bCity", textOf(bCity)},
        {"bCountry", textOf(bCountry)}, {"bEmail", textOf(bEmail)},   {"dAddress", textOf(dAddress)},
        {"dPostal", textOf(dPostal)},   {"dCity", textOf(dCity)},     {"dCountry", textOf(dCountry)},
        {"dEmail", textOf(dEmail)}};
    try {
        APIController::PostAndResponseAsync(APICallTypes::savePersonalInformation, values, "POST");
    } catch (const std::exception& e) {
        // The mail has gone out: the request is done. Only the pre-filling of the next visit is lost.
        Log::line(std::string("[RequestPrice] The addresses could not be saved: ") + e.what());
    }
    if (ScenesManager::SM) {
        // Set ahead of the change, so the flag is already in place when the basket scene starts.
        ScenesManager::SM->justRequestedQuotation = true;
        ScenesManager::SM->changeToScene(Scenes::basket);
    }
    if (BasketManager::BM) BasketManager::BM->ClearBasket();
}

// Empty fields are reported before a malformed address, so a blank e-mail counts as a missing
// line. The group name, such as "Billing", is passed as the message's "address" value. A list
// shorter than five has no e-mail and fails the check.
bool RequestPrice::performInputCheck(const std::vector<InputField*>& input, const std::string& inputType) {
    engine::Message message;
    if (!hasCorrectInput(input)) {
        message = {"requestPrice.missingLines", {{"address", inputType}}};
    } else if (isValidEmail(input.size() >= 5 ? std::optional<std::string>(textOf(input[4])) : std::nullopt)) {
        return true;
    } else {
        message = {"requestPrice.wrongEmail", {{"address", inputType}}};
    }
    if (errText) errText->show(message);
    setShown(errorMsg, true);
    return false;
}

bool RequestPrice::hasCorrectInput(const std::vector<InputField*>& fields) const {
    for (const InputField* field : fields) {
        if (!field || field->text().empty()) return false;
    }
    return true;
}

// The pattern is compiled on the first call and then reused. search could match inside a longer
// text; the anchors in the expression tie it to the whole address. No value means false.
bool RequestPrice::isValidEmail(const std::optional<std::string>& email) const {
    static const Pcre2Pattern pattern(EMAIL_REGEX);
    return email && pattern.search(*email);
}

bool RequestPrice::isValidPhonenumber(const std::optional<std::string>& phonenumber) const {
    static const Pcre2Pattern pattern(PHONE_REGEX);
    return phonenumber && pattern.search(*phonenumber);
}

void RequestPrice::hidePopup() { setShown(errorMsg, false); }

void RequestPrice::goNextField() {
    // Bound to Enter (the keyboard's Next): the field just edited is still the selected one.
    // Never bound to the end of editing, which also comes when another field is pressed.
    GameObject* selected = engine::EventSystem::selectedObject();
    auto* field = selected ? selected->getComponent<InputField>() : nullptr;
    // Nothing happens while the field is still being edited, and a successful move to the next
    // field ends the step; only a field without a successor falls through to the submit.
    if (!field || field->isFocused() || field->moveToNextField()) return;
    // The last field: Enter sends the form, as "Send request" does.
    GameObject* submit = GameObject::find("SubmitButton");
    auto* button = submit ? submit->getComponent<engine::Button>() : nullptr;
    if (button && button->isInteractable()) button->click();
}
