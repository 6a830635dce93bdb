#include "engine/ui/InputField.h"

#include "engine/input/Input.h"

#include "engine/core/CopyContext.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Platform.h"
#include "engine/core/Utf8.h"
#include "engine/input/InputState.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

bool isContinuation(unsigned char c) { return Utf8::isContinuation(c); }
std::size_t countChars(const std::string& s) { return Utf8::count(s); }

// The check lets a field gain and lose focus with no Engine present.
void setKeyboard(bool on) {
    if (Engine::exists()) Engine::current().platform().setTextInputActive(on);
}

// An unset or dead handle falls back to the child of the given name. A handle that resolves to an
// object without a Text does not: the result is then null.
Text* textOf(const Handle<GameObject>& h, const GameObject& self, const char* childName) {
    GameObject* o = h.get();
    if (!o) o = self.findChild(childName);
    return o ? o->getComponent<Text>() : nullptr;
}

}  // namespace

// Matching is case-sensitive; an unknown name leaves out untouched, so the caller's default
// survives a false return.
bool InputField::parseContentType(const std::string& name, ContentType& out) {
    if (name == "Standard") out = ContentType::Standard;
    else if (name == "Password") out = ContentType::Password;
    else if (name == "Email" || name == "EmailAddress") out = ContentType::Email;
    else if (name == "Integer" || name == "IntegerNumber") out = ContentType::Integer;
    else if (name == "Decimal" || name == "DecimalNumber") out = ContentType::Decimal;
    else if (name == "Phone" || name == "TelephoneNumber") out = ContentType::Phone;
    else return false;
    return true;
}

Text* InputField::textLabel() const { return textOf(textComponent, gameObject(), "Text"); }
Text* InputField::placeholderLabel() const { return textOf(placeholder, gameObject(), "Placeholder"); }

void InputField::setTextWithoutNotify(std::string text) {
    if (characterLimit > 0 && countChars(text) > static_cast<std::size_t>(characterLimit)) {
        // The offset of the first character past the limit is the byte length to keep, so no
        // character is split: with a limit of 2, "aéb" has offsets 0, 1 and 3 and is cut to the 3
        // bytes of "aé".
        text.resize(Utf8::characters(text)[static_cast<std::size_t>(characterLimit)].offset);
    }
    text_ = std::move(text);
    // While editing, the caret stays put unless the text became shorter than its offset; otherwise
    // it goes to the end.
    caret_ = std::min(caret_, text_.size());
    if (!focused_) caret_ = text_.size();
    forceLabelUpdate();
}

void InputField::setText(std::string text) {
    // Also stops a listener that writes the same value back from firing the event again without
    // end.
    if (text == text_) return;
    setTextWithoutNotify(std::move(text));
    onValueChanged.invoke(text_);
}

void InputField::setContentType(ContentType type) {
    contentType_ = type;
    forceLabelUpdate();
}

std::string InputField::shownText() const {
    if (contentType_ != ContentType::Password) return text_;
    return std::string(countChars(text_), '*');
}

KeyboardType InputField::keyboardType() const {
    switch (contentType_) {
        case ContentType::Email: return KeyboardType::Email;
        case ContentType::Integer: return KeyboardType::Number;
        case ContentType::Decimal: return KeyboardType::Decimal;
        case ContentType::Phone: return KeyboardType::Phone;
        case ContentType::Password: return KeyboardType::Password;
        case ContentType::Standard: break;
    }
    return KeyboardType::Text;
}

void InputField::forceLabelUpdate() {
    if (Text* label = textLabel()) {
        // A copy, so the composition is added to what is shown and never to text_. Outside
        // password fields it has the same bytes as text_, so the byte caret fits it.
        std::string shown = shownText();
        // A password's composition is never shown; the characters appear masked once typed.
        if (!composition_.empty() && contentType_ != ContentType::Password)
            shown.insert(std::min(caret_, shown.size()), composition_);
        label->text = shown;
    }
    if (Text* ph = placeholderLabel()) ph->setEnabled(text_.empty() && composition_.empty());
}

void InputField::activateInputField() {
    if (focused_ || !isInteractable()) return;
    // Set before select(), which can lead back here through selected(); the guard above then ends
    // the second call.
    focused_ = true;
    caret_ = text_.size();
    setKeyboard(true);
    if (!isSelected()) select();
}

void InputField::deactivateInputField() {
    if (!focused_) return;
    // Cleared before anything else, so a nested call from deselected() or a listener returns at
    // once and onEndEdit fires once per editing session.
    focused_ = false;
    composition_.clear();
    forceLabelUpdate();
    setKeyboard(false);
    onEndEdit.invoke(text_);
}

// Judges a character by itself, without regard to its position or neighbours. Typed text is
// filtered here; setText and setTextWithoutNotify do not consult it.
bool InputField::accepts(char32_t c) const {
    if (c < 0x20 || c == 0x7F) return false;
    switch (contentType_) {
        case ContentType::Integer: return (c >= '0' && c <= '9') || c == '-';
        case ContentType::Decimal: return (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ',';
        case ContentType::Phone: return (c >= '0' && c <= '9') || c == '+' || c == ' ' || c == '-' || c == '(' || c == ')';
        default: return true;
    }
}

void InputField::selectedInput(const InputState& input) {
    if (!focused_) return;
    if (cancelOnBack && input.backDown) {
        // The back key closes what the field belongs to before it leaves the screen.
        Input::useBackKey();
        deactivateInputField();
        if (isSelected()) EventSystem::setSelected(nullptr);
        onCancel.invoke(text_);
        return;
    }
    std::string before = text_;
    // Typed text first, then the editing keys: the order the snapshot keeps them in.
    for (const auto& ch : Utf8::characters(input.text)) {
        if (!accepts(ch.codePoint)) continue;
        if (characterLimit > 0 && countChars(text_) >= static_cast<std::size_t>(characterLimit)) break;
        text_.insert(caret_, input.text, ch.offset, ch.length);
        caret_ += ch.length;
    }
    bool end = false;
    for (Key k : input.keys) {
        switch (k) {
            case Key::Backspace:
                if (caret_ > 0) {
                    std::size_t start = caret_ - 1;
                    while (start > 0 && isContinuation(static_cast<unsigned char>(text_[start]))) --start;
                    text_.erase(start, caret_ - start);
                    caret_ = start;
                }
                break;
            case Key::Delete:
                if (caret_ < text_.size()) {
                    std::size_t stop = caret_ + 1;
                    while (stop < text_.size() && isContinuation(static_cast<unsigned char>(text_[stop]))) ++stop;
                    text_.erase(caret_, stop - caret_);
                }
                break;
            case Key::Left:
                while (caret_ > 0) {
                    --caret_;
                    if (!isContinuation(static_cast<unsigned char>(text_[caret_]))) break;
                }
                break;
            case Key::Right:
                while (caret_ < text_.size()) {
                    ++caret_;
                    if (caret_ == text_.size() || !isContinuation(static_cast<unsigned char>(text_[caret_]))) break;
                }
                break;
            case Key::Home: caret_ = 0; break;
            case Key::End: caret_ = text_.size(); break;
            case Key::Enter: end = true; break;
            case Key::Tab: break;  // moves the selection (UI module)
            default: break;        // navigation and shortcut keys are for the field's owner
        }
    }
    bool composed = input.compositionChanged && input.composition != composition_;
    if (composed) composition_ = input.composition;
    if (text_ != before || composed) forceLabelUpdate();
    if (text_ != before) {
        onValueChanged.invoke(text_);
    }
    if (end) {
        deactivateInputField();
        // onSubmit sees this field still selected, so a handler can move on from it; the
        // selection is dropped only when no handler moved it elsewhere.
        onSubmit.invoke(text_);
        if (isSelected()) EventSystem::setSelected(nullptr);
    }
}

bool InputField::moveToNextField() {
    // The next field in the order Tab takes; a control that is no field ends the form.
    Selectable* next = FocusNavigator::next(this, true);
    auto* field = next ? next->gameObject().getComponent<InputField>() : nullptr;
    if (!field || field == this) return false;
    FocusNavigator::focus(*field);
    field->activateInputField();
    return true;
}

void InputField::remapReferences(const CopyContext& ctx) {
    Selectable::remapReferences(ctx);
    textComponent = ctx.map(textComponent);
    placeholder = ctx.map(placeholder);
    onValueChanged.remap(ctx);
    onEndEdit.remap(ctx);
    onSubmit.remap(ctx);
    onCancel.remap(ctx);
}

}  // namespace engine
