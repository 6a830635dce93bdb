#pragma once

#include <string>

#include <glm/glm.hpp>

#include "app/backend/APIController.h"
#include "engine/core/Component.h"
#include "engine/render/Color.h"
#include "engine/ui/Message.h"
#include "engine/ui/Theme.h"

namespace engine {
class Button;
class GameObject;
class InputField;
class Text;
class Toggle;
}  // namespace engine

// The registration form: two panels that slide sideways (account data, then address data), a
// privacy-consent switch that must be on before sending, and the post of the 14 form values to
// the back end's registration call. Nothing is stored locally.
class Register : public engine::Component {
public:
    // Catalogue keys of the form's labels and messages.
    static constexpr const char* kNextLabel = "register.next";
    static constexpr const char* kRegisterLabel = "register.registreren";
    static constexpr const char* kOfflineMessage = "register.offline";
    static constexpr const char* kUnreachableMessage = "register.unreachable";
    static constexpr const char* kNotConfirmedMessage = "register.notConfirmed";
    static constexpr const char* kRefusedMessage = "register.refused";
    static constexpr const char* kSendingMessage = "register.sending";

    // Bound to the bottom bar's buttons.
    void goNext();
    void goBack();
    void submitRegisterForm1();
    void submitRegisterForm2();
    // Bound to each field's Enter (the keyboard's Next): moves on to the field below.
    void goNextField();

    void start() override;
    void update() override;

    // The UI, looked up by name when the scene starts.
    engine::InputField* input_email = nullptr;
    engine::InputField* input_name = nullptr;
    engine::InputField* input_password = nullptr;
    engine::InputField* input_password_check = nullptr;
    engine::InputField* input_company = nullptr;
    engine::InputField* input_phone = nullptr;
    engine::InputField* input_address = nullptr;
    engine::InputField* input_postcode = nullptr;
    engine::InputField* input_country = nullptr;
    engine::InputField* input_city = nullptr;
    engine::Toggle* newsletterCheckbox = nullptr;
    engine::Toggle* avgCheckbox = nullptr;
    engine::Button* registerButton = nullptr;
    engine::GameObject* panel1 = nullptr;
    engine::GameObject* panel2 = nullptr;

    engine::Color red = engine::Theme::current().error;
    float ElapsedTime = 0.0f;
    float FinishTime = 0.3f;
    // Panel places in canvas units (the panels' anchored positions): UI placement is 2D.
    glm::vec2 pos1Ori{0.0f};
    glm::vec2 pos1{0.0f};
    glm::vec2 pos2Ori{0.0f};
    glm::vec2 pos2{0.0f};
    float slideWidth_ = 0.0f;  // the canvas width the places above were made for
    bool registering1 = false;
    bool registering2 = false;
    bool isRegistered = false;
    bool sending = false;  // a registration is on its way: both buttons wait for the reply

    // The 14 values posted to the registration call, in the order the back end expects.
    Global::APIController::Values formValues() const;

    float canvasWidth() const;
    void fitSlideToWidth();

    bool isValidEmail();
    bool isValidName();
    bool isValidPassword();
    bool isValidCompany();
    bool isValidAddress();
    bool isValidPostcode();
    bool isValidCountry();
    bool isValidCity();
    // The phone number is optional: an empty field passes, a typed one must fit the pattern.
    bool IsValidPhone();

private:
    void isAVGChecked();
    // Posts one frame after the tap, so that the sending notice is on screen while the call blocks.
    engine::Routine sendRegistration(Global::APIController::Values values);
    void processRegister(const std::string& response);
    void displayError(const std::string& errorData);
    // The form's message line ("MessageLabel"), for failures that belong to no field.
    void showMessage(const char* key, engine::Color color);  // a catalogue key; none: no message
    void showMessage(const char* key) { showMessage(key, red); }
    void setForwardLabel(const char* label);
    void showStep();
    bool slide(glm::vec2 from1, glm::vec2 to1, glm::vec2 from2, glm::vec2 to2);
    // A field's message on the line under it (and a red frame); empty clears both.
    void showFieldMessage(engine::InputField* field, const engine::Message& message);
    // A field's fault as the back end worded it (shown as it came).
    void showFieldReply(engine::InputField* field, const std::string& reply);
    engine::Text* fieldMessageLine(engine::InputField* field, bool empty);
    bool fail(engine::InputField* field, const char* message);
    bool pass(engine::InputField* field);

    engine::Text* stepIndicator_ = nullptr;  // "StepIndicator": "1 of 2" / "2 of 2"
    engine::Text* messageLabel_ = nullptr;   // "MessageLabel"
};
