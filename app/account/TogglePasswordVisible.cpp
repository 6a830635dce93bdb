/*
 * Switches a password field between masked and plain entry and keeps the eye picture in step with
 * the field's content type, which is the only record of the state.
 */
#include "app/account/TogglePasswordVisible.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Icon.h"
#include "engine/ui/InputField.h"

using engine::InputField;

void TogglePasswordVisible::start() {
    target_text = PasswordField ? PasswordField->getComponent<InputField>() : nullptr;
    if (target_text) showPicture(target_text->contentType() == InputField::ContentType::Password);
}

void TogglePasswordVisible::showPicture(bool masked) {
    if (!eyeIcon) return;
    if (auto* icon = eyeIcon->getComponent<engine::Icon>()) icon->icon = masked ? hidden : visible;
}

void TogglePasswordVisible::ToggleInputType() {
    // Looked up again on each press, so the raw pointer from start is not relied on.
    target_text = PasswordField ? PasswordField->getComponent<InputField>() : nullptr;
    engine::Log::line("Attempting to toggle password/text field");
    if (!PasswordField || !target_text) return;
    const bool masked = target_text->contentType() == InputField::ContentType::Password;
    target_text->setContentType(masked ? InputField::ContentType::Standard : InputField::ContentType::Password);
    // masked still holds the state before the switch, hence the negation.
    showPicture(!masked);
    target_text->forceLabelUpdate();
}
