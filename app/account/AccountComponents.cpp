#include "app/account/AccountComponents.h"

#include "app/account/Login.h"
#include "app/account/Register.h"
#include "app/account/TogglePasswordVisible.h"
#include "engine/core/ComponentRegistry.h"

using engine::ComponentRegistry;

void registerAccountComponents() {
    ComponentRegistry::define<Login>("Login")
        .op("submitLoginForm", &Login::submitLoginForm)
        .op("goToRegisterScreen", &Login::goToRegisterScreen)
        .op("doDemo", &Login::doDemo)
        .op("resetPass", &Login::resetPass)
        .op("goNextInput", &Login::goNextInput);
    ComponentRegistry::define<TogglePasswordVisible>("TogglePasswordVisible")
        .field("PasswordField", &TogglePasswordVisible::PasswordField)
        .field("eyeIcon", &TogglePasswordVisible::eyeIcon)
        .field("hidden", &TogglePasswordVisible::hidden)
        .field("visible", &TogglePasswordVisible::visible)
        .op("ToggleInputType", &TogglePasswordVisible::ToggleInputType);
    ComponentRegistry::define<Register>("Register")
        .op("goNext", &Register::goNext)
        .op("goBack", &Register::goBack)
        .op("submitRegisterForm1", &Register::submitRegisterForm1)
        .op("submitRegisterForm2", &Register::submitRegisterForm2)
        .op("goNextField", &Register::goNextField);
}
