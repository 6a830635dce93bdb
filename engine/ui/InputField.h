#pragma once

#include <cstddef>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/core/Platform.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Text;

// A one-line text field. Its label is the Text of `textComponent` (default: the child "Text"),
// which shows the text (masked with '*' for passwords); the Text of `placeholder` (default: the
// child "Placeholder") is shown while the text is empty. Selecting the field (a press on it)
// starts editing: a caret, typed text and editing keys, and the on-screen keyboard is asked for;
// Enter, or selecting something else, ends editing and fires onEndEdit with the text; Enter alone
// then fires onSubmit, so a form can send (or move to its next field) on Enter without doing so
// whenever the user presses another control: onEndEdit is no place to move the focus.
class InputField : public Selectable {
public:
    enum class ContentType { Standard, Password, Email, Integer, Decimal, Phone };

    Event onValueChanged;  // the new text, once per frame that changed it
    Event onEndEdit;       // the text, when editing ends
    Event onSubmit;        // the text, when Enter ended editing (after onEndEdit)
    // With cancelOnBack, the back key (Escape) while editing ends editing, fires onCancel with
    // the text and is used up, so it does not also leave the scene.
    Event onCancel;
    bool cancelOnBack = false;
    Handle<GameObject> textComponent;
    Handle<GameObject> placeholder;
    int characterLimit = 0;  // 0: no limit (counted in characters, not bytes)

    const std::string& text() const { return text_; }
    void setText(std::string text);  // fires onValueChanged when it changes
    void setTextWithoutNotify(std::string text);
    ContentType contentType() const { return contentType_; }
    // Takes effect on the label at once (the eye button switches masking).
    void setContentType(ContentType type);

    // What the label shows: the text, or one '*' per character for passwords.
    std::string shownText() const;
    bool isFocused() const { return focused_; }
    // The input method's text being composed at the caret (shown in the label, not yet typed).
    const std::string& composition() const { return composition_; }
    // The on-screen keyboard this field asks for.
    KeyboardType keyboardType() const;
    std::size_t caretPosition() const { return caret_; }  // a byte offset into text()
    void activateInputField();
    void deactivateInputField();
    // Selects the next field in the keyboard's reading order and starts editing it: what Enter or
    // the keyboard's Next does in a form. False when the next control is no field (this is the
    // form's last field); nothing moves then.
    bool moveToNextField();
    // Writes the shown text into the label and shows or hides the placeholder.
    void forceLabelUpdate();

    Text* textLabel() const;
    Text* placeholderLabel() const;

    void awake() override { forceLabelUpdate(); }
    void selected() override { activateInputField(); }
    void deselected() override { deactivateInputField(); }
    void selectedInput(const InputState& input) override;
    void remapReferences(const CopyContext& ctx) override;

    static bool parseContentType(const std::string& name, ContentType& out);

private:
    bool accepts(char32_t c) const;
    std::string text_;
    std::string composition_;
    ContentType contentType_ = ContentType::Standard;
    bool focused_ = false;
    std::size_t caret_ = 0;
};

}  // namespace engine
