#pragma once

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Message.h"

namespace engine {
class EventSystem;
class InputField;
class Text;
}  // namespace engine

// The sign-in scene: renews a stored sign-in at start, lets a signed-in user in offline, or shows
// the form; signs in, opens registration or the password-reset page, or enters the demo.
class Login : public engine::Component {
public:
    engine::Text* msgLabel = nullptr;
    engine::EventSystem* system = nullptr;

    void start() override;

    void submitLoginForm();
    void goToRegisterScreen();
    void doDemo();
    void resetPass();
    void goNextInput();

private:
    void showLogin(bool state);
    void isJustRegistered();
    void initializationCheck();
    bool FieldHasInput(engine::InputField* field, const std::string& desc);
    void newLogin(const std::string& response);
    void ProcessAutoLogin(const std::string& response);
    engine::Routine SelectInputField(engine::InputField* field);
    void showMessage(const engine::Message& message);
    void showReply(const std::string& text);  // a text of the back end, shown as it came
};
