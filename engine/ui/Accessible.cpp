/*
 * Turns a scene object's components into the role, name and state a screen reader is told.
 * Accessible::of settles the role first, because naturalName and the check for wordless texts
 * depend on it; an AccessibleLabel can replace role and name separately, and the components supply
 * whatever it leaves unset. Names come from walks over the object's own subtree or, for a bare
 * control, over its siblings. Nothing is cached between calls. The role table at the top serves
 * both the writing and the parsing of role names.
 */
#include "engine/ui/Accessible.h"

#include <cstdio>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/ui/AccessibleLabel.h"
#include "engine/ui/Button.h"
#include "engine/ui/Icon.h"
#include "engine/ui/IconRegistry.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Messages.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"

namespace engine {
namespace {

using Role = Accessible::Role;

// Lookups go both ways through this table, so a role added to the enum needs a row here: without
// one roleName gives "?" and roleNamed cannot find it.
const std::pair<Role, const char*> kRoleNames[] = {
    {Role::Button, "button"},     {Role::CheckBox, "checkbox"}, {Role::Slider, "slider"},
    {Role::TextField, "textfield"}, {Role::List, "list"},       {Role::ListItem, "listitem"},
    {Role::Link, "link"},         {Role::Image, "image"},       {Role::Heading, "heading"},
    {Role::Text, "text"},         {Role::Dialog, "dialog"}};

// Starts at the parent, so a control does not count as being inside itself.
bool insideControl(const GameObject& o) {
    for (const GameObject* p = o.parent(); p; p = p->parent())
        if (p->getComponent<Selectable>()) return true;
    return false;
}

// A row of a list: a direct child of a ScrollRect's content.
bool listRow(const GameObject& o) {
    const GameObject* content = o.parent();
    if (!content || !content->parent()) return false;
    const auto* list = content->parent()->getComponent<ScrollRect>();
    // A content reference that is set decides by identity; the name "Content" counts only while
    // the reference is unset.
    return list && (list->content ? list->content.get() == content : content->name() == "Content");
}

const Text* shownText(const GameObject& o) {
    auto* t = o.getComponent<Text>();
    return t && t->enabled() && !t->text.empty() ? t : nullptr;
}

// The first text of the subtree a person sees when it is shown (below the object, set objects and
// enabled labels only; the object itself may be hidden now).
const Text* firstText(const GameObject& o) {
    // Depth first, the object before its children, so the earliest shown text in child order wins.
    if (const Text* t = shownText(o)) return t;
    for (const auto& c : o.children())
        if (const Text* t = c->activeSelf() ? firstText(*c) : nullptr) return t;
    return nullptr;
}

const Icon* firstIcon(const GameObject& o) {
    if (auto* i = o.getComponent<Icon>(); i && i->enabled()) return i;
    for (const auto& c : o.children())
        if (const Icon* i = c->activeSelf() ? firstIcon(*c) : nullptr) return i;
    return nullptr;
}

// An icon without a meaning key gives an empty name instead of a catalogue lookup with an empty
// key.
std::string meaningOf(const Icon& icon) {
    const std::string key = IconRegistry::meaningKey(icon.icon);
    return key.empty() ? std::string() : Messages::shared().text(key);
}

bool holdsControl(const GameObject& o) {
    if (o.getComponent<Selectable>()) return true;
    for (const auto& c : o.children())
        if (holdsControl(*c)) return true;
    return false;
}

// A control without its own text or icon, alone in a row beside a label (a switch, a slider):
// the row's label names it.
std::string rowLabel(const GameObject& control) {
    const GameObject* row = control.parent();
    if (!row) return {};
    const Text* label = nullptr;
    for (const auto& c : row->children()) {
        if (c.get() == &control) continue;
        // A second control in the row makes the label ambiguous, so no name is given. Inactive
        // siblings count too, since holdsControl does not look at activeSelf.
        if (holdsControl(*c)) return {};
        // The first shown text is kept unless a later sibling is named "Label": with "Caption"
        // before "Label", the text of "Label" is used. Only a sibling's own text counts, not texts
        // nested below it.
        if (const Text* t = c->activeSelf() ? shownText(*c) : nullptr; t && (!label || c->name() == "Label")) label = t;
    }
    return label ? label->text : std::string();
}

// A row's texts outside its controls, in order: what a screen reader reads for it.
void rowTexts(const GameObject& o, std::string& out) {
    // Stops at a control together with its whole subtree, so a row showing "Bolt", a button
    // "Delete" and "M8" reads "Bolt, M8".
    if (o.getComponent<Selectable>()) return;
    if (const Text* t = shownText(o)) out += (out.empty() ? "" : ", ") + t->text;
    for (const auto& c : o.children())
        if (c->activeSelf()) rowTexts(*c, out);
}

// The order decides: the specific controls come before Selectable, which would otherwise report
// them as buttons, and a list row comes before Text, so a row that carries its own text is still a
// row.
std::optional<Role> naturalRole(const GameObject& o) {
    if (o.getComponent<InputField>()) return Role::TextField;
    if (o.getComponent<Slider>()) return Role::Slider;
    if (o.getComponent<Toggle>()) return Role::CheckBox;
    if (o.getComponent<Selectable>()) return Role::Button;
    if (o.getComponent<ScrollRect>()) return Role::List;
    // Placed after the control and list checks, so a control nested in another keeps its role
    // while plain texts and icons in it get none.
    if (insideControl(o)) return std::nullopt;
    if (listRow(o)) return Role::ListItem;
    if (const Text* t = shownText(o)) {
        const float heading = Theme::current().headingSize;
        // The 0.01 absorbs float rounding: with a heading size of 40, bold text from 39.99 up is a
        // heading. A heading size of zero or less turns headings off.
        return t->bold && heading > 0.0f && t->fontSize >= heading - 0.01f ? Role::Heading : Role::Text;
    }
    if (auto* i = o.getComponent<Icon>(); i && i->enabled()) return Role::Image;
    return std::nullopt;
}

std::string naturalName(const GameObject& o, Role role) {
    // Comes before the Selectable branch so that a field is named by its hint, not by whichever
    // text its subtree shows first.
    if (auto* field = o.getComponent<InputField>()) {
        const Text* hint = field->placeholderLabel();
        return hint ? hint->text : std::string();
    }
    if (o.getComponent<Selectable>()) {
        if (const Text* t = firstText(o)) return t->text;
        // An icon ends the search even when it has no meaning; the row's label is tried only for a
        // control with neither text nor icon.
        if (const Icon* i = firstIcon(o)) return meaningOf(*i);
        return rowLabel(o);
    }
    if (role == Role::ListItem) {
        std::string out;
        rowTexts(o, out);
        return out;
    }
    if (const Text* t = shownText(o)) return t->text;
    if (auto* i = o.getComponent<Icon>()) return meaningOf(*i);
    // Dialog is never a natural role, so this serves objects whose AccessibleLabel makes them one.
    if (role == Role::Dialog)
        if (const Text* t = firstText(o)) return t->text;
    return {};
}

}  // namespace

std::optional<Accessible> Accessible::of(const GameObject& o) {
    const auto* label = o.getComponent<AccessibleLabel>();
    // A role set on the label also brings in objects that naturalRole would leave out.
    std::optional<Role> role = label && label->role ? label->role : naturalRole(o);
    if (!role) return std::nullopt;
    Accessible a;
    a.role = *role;
    a.name = label && !label->text.empty()  ? label->text
             : label && !label->key.empty() ? Messages::shared().text(label->key)
                                            : naturalName(o, *role);
    // A text without words is left out: there is nothing to read.
    if ((a.role == Role::Text || a.role == Role::Heading) && a.name.empty()) return std::nullopt;
    // State follows the components, not the role, so a button relabelled as a link still reports
    // disabled or pressed.
    if (const auto* control = o.getComponent<Selectable>()) {
        a.disabled = !control->isInteractable();
        a.pressed = control->isPressed();
        a.selected = control->isSelected();
    }
    if (const auto* toggle = o.getComponent<Toggle>()) a.checked = toggle->isOn();
    if (const auto* slider = o.getComponent<Slider>()) a.range = Range{slider->minValue, slider->value(), slider->maxValue};
    if (const auto* field = o.getComponent<InputField>()) {
        // Without a placeholder label the name stands in as the hint, and describe then leaves it
        // out as a repetition.
        a.placeholder = a.name;
        if (const Text* hint = field->placeholderLabel()) a.placeholder = hint->text;
        a.secret = field->contentType() == InputField::ContentType::Password;
        // The secret flag must be set before this line, which keeps a password's text out of
        // value.
        if (!a.secret) a.value = field->text();
    }
    return a;
}

std::vector<Accessible::Role> Accessible::rolesFitting(const GameObject& o) {
    std::optional<Role> natural = naturalRole(o);
    if (!natural) return {};
    // The natural role comes first. An AccessibleLabel already on the object is not consulted.
    std::vector<Role> out = {*natural, Role::Dialog};
    if (*natural == Role::Button) out.push_back(Role::Link);
    if (*natural == Role::Text) out.push_back(Role::Heading);
    if (*natural == Role::Heading) out.push_back(Role::Text);
    if (*natural == Role::ListItem) out.push_back(Role::Text);
    return out;
}

const char* Accessible::roleName(Role role) {
    for (const auto& [r, n] : kRoleNames)
        if (r == role) return n;
    return "?";
}

std::optional<Accessible::Role> Accessible::roleNamed(std::string_view name) {
    for (const auto& [r, n] : kRoleNames)
        if (name == n) return r;
    return std::nullopt;
}

std::string Accessible::roleNames() {
    std::string out;
    for (const auto& [r, n] : kRoleNames) out += (out.empty() ? "" : ", ") + std::string(n);
    return out;
}

std::string Accessible::describe() const {
    std::string out = std::string(roleName(role)) + " \"" + name + "\"";
    std::string states;
    auto add = [&](const std::string& s) { states += (states.empty() ? "" : ", ") + s; };
    if (disabled) add("disabled");
    if (pressed) add("pressed");
    if (selected) add("selected");
    // Tests whether a state exists, then its value: an unchecked box says "not checked", other
    // objects say nothing.
    if (checked) add(*checked ? "checked" : "not checked");
    if (range) {
        char v[64];
        // Value first, then the limits: 0.5 between 0 and 1 prints "0.5 of 0 to 1". Three %g
        // floats fit in the 64 bytes even at their longest.
        std::snprintf(v, sizeof v, "%g of %g to %g", static_cast<double>(range->value), static_cast<double>(range->min),
                      static_cast<double>(range->max));
        add(v);
    }
    if (secret) add("password");
    else if (!value.empty()) add("value \"" + value + "\"");
    // The hint appears only while no value is known, which includes every password field, filled
    // or not.
    if (value.empty() && !placeholder.empty() && placeholder != name) add("hint \"" + placeholder + "\"");
    return states.empty() ? out : out + " (" + states + ")";
}

}  // namespace engine
