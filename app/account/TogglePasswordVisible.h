#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {
class GameObject;
class InputField;
}  // namespace engine

// The eye button beside a password field: switches between masked and plain entry.
class TogglePasswordVisible : public engine::Component {
public:
    engine::Handle<engine::GameObject> PasswordField;
    engine::Handle<engine::GameObject> eyeIcon;
    engine::InputField* target_text = nullptr;
    std::string hidden = "eyeClosed";  // the picture while masked
    std::string visible = "eye";       // the picture while the text shows

    void start() override;
    void ToggleInputType();

private:
    void showPicture(bool masked);
};
