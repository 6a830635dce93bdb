#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/basket/AddressFields.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/ui/Message.h"

namespace engine {
class GameObject;
class InputField;
class Text;
}  // namespace engine

class EmailHandler;

// The request form: checks the billing and the delivery address on submit, has the price-request
// mail composed and sent, waits (frame by frame, with a sending sign) for the back end to accept
// it, then saves the addresses, empties the basket and opens the basket scene. Every failure
// keeps what the user typed and the basket, and says so on screen.
class RequestPrice : public engine::Component, public AddressFields {
public:
    // The stored patterns, character for character (the e-mail one holds a carriage return, a line
    // feed and three tabs twice; they are matched literally).
    static const std::string EMAIL_REGEX;
    static const std::string PHONE_REGEX;

    engine::Text* errText = nullptr;            // "wrongInput"/"Text"
    engine::Handle<engine::GameObject> errorMsg;   // "wrongInput"
    engine::Handle<engine::GameObject> errorMail;  // "Notification"
    std::vector<engine::InputField*> bFields;   // address, postal code, city, country, e-mail
    std::vector<engine::InputField*> dFields;

    void start() override;

    void executeOrdering();
    void hidePopup();
    // Bound to the fields' end of editing: the next field in the form's order takes the focus.
    void goNextField();

    // False for a missing text; else whether the whole text matches the pattern.
    bool isValidEmail(const std::optional<std::string>& email) const;
    bool isValidPhonenumber(const std::optional<std::string>& phonenumber) const;

    bool hasCorrectInput(const std::vector<engine::InputField*>& fields) const;
    bool performInputCheck(const std::vector<engine::InputField*>& input, const std::string& inputType);

    // True from a submit that handed the mail over until the back end has answered it.
    bool sending() const { return sending_; }

private:
    void populateFields();
    // Shown with the form's own failure text, or with `text` when one is given.
    void showNotification(bool shown, const char* text = nullptr);
    void showSending(bool shown);
    engine::Routine awaitMail(engine::Handle<EmailHandler> mail);
    void finishOrdering();

    bool sending_ = false;
    engine::Handle<engine::GameObject> sendingSign_;  // "SendingSign"
    // The notification's own text; the prefill may have shown another in its place.
    engine::Message failureMessage_;  // the scene's own failure text
};
