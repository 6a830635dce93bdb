#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/AccessibleRole.h"

namespace engine {

class GameObject;

// What a screen reader would be told about a scene object: its role, its name and the state that
// matters for the role. Computed from the components each time it is asked for (the label's text,
// an icon's meaning in the current language), so it never goes stale and follows the language;
// an AccessibleLabel on the object overrides the name or the role.
//
// The tree holds the controls (every Selectable), lists (ScrollRect) and their rows, and the texts
// and icons outside controls; a text or icon inside a control names that control instead.
struct Accessible {
    using Role = AccessibleRole;

    Role role = Role::Text;
    std::string name;
    bool disabled = false;  // a control that does not take input now
    bool pressed = false;   // held down by the pointer
    bool selected = false;  // the event system's selected control (keyboard input goes to it)
    std::optional<bool> checked;  // a check box's state
    struct Range {
        float min = 0.0f, value = 0.0f, max = 0.0f;
    };
    std::optional<Range> range;  // a slider's
    std::string placeholder;     // a text field's hint
    std::string value;           // a text field's text; empty for a password, which is never told
    bool secret = false;         // a password field

    // Nothing when the object is not in the tree (a backdrop, a label inside a control, an empty text).
    static std::optional<Accessible> of(const GameObject& object);
    // The roles the object's components allow: its natural role and the ones an AccessibleLabel
    // may give it instead (a button may be a link; any element a dialog). Empty: any role fits.
    static std::vector<Role> rolesFitting(const GameObject& object);

    // Names as scripts write them: button, checkbox, slider, textfield, list, listitem, link,
    // image, heading, text, dialog.
    static const char* roleName(Role role);
    static std::optional<Role> roleNamed(std::string_view name);
    static std::string roleNames();  // all of them, comma separated, for error messages
    // `button "Sign in" (disabled)`: for logs and failures.
    std::string describe() const;
};

}  // namespace engine
