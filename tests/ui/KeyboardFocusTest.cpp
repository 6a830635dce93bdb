// The keyboard on the headless backend: Tab and Shift+Tab through the controls in reading order,
// Enter and Space as a tap, Escape leaving an edited field before it is the back key, a dialog
// on top keeping the focus, and when the focus ring shows. Keys arrive through the injected
// input path, as the platform delivers them.

#include "UiWorld.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"

using engine::InputInjector;
using engine::Key;
using uitest::UiWorld;

namespace {

// Whether the back key reached the components this frame (after the UI had its say).
class BackWatcher : public engine::Component {
public:
    int seen = 0;
    void update() override {
        if (engine::Input::backKeyDown()) ++seen;
    }
};

// Portrait 1080 x 1920 at scale 1, y up from the centre. Reading order: Email, Password, then the
// row Left (leading, a little lower) and Right, then Toggle, then the list's rows (the second
// scrolled out of its viewport). Disabled, Hidden, Inactive and Offscreen are never reached; the
// Dialog, while open, covers everything and keeps the focus on its own button.
const char* kScene = R"({"objects": [
  {"name": "Log", "components": [{"type": "Recorder"}, {"type": "BackWatcher"}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
    {"name": "Right", "components": [
        {"type": "RectTransform", "anchoredPosition": [300, 270], "sizeDelta": [300, 120]}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "Log", "op": "takeText", "arg": "right"}]}]},
    {"name": "Email", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 700], "sizeDelta": [800, 120]}, {"type": "Image"},
        {"type": "InputField", "onSubmit": [{"target": "Log", "op": "takeText", "arg": "submitted"}]}],
     "children": [{"name": "Text", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Text"}]}]},
    {"name": "Password", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 500], "sizeDelta": [800, 120]}, {"type": "Image"},
        {"type": "InputField", "contentType": "Password"}],
     "children": [{"name": "Text", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Text"}]}]},
    {"name": "Left", "components": [
        {"type": "RectTransform", "anchoredPosition": [-300, 250], "sizeDelta": [300, 120]}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "Log", "op": "takeText", "arg": "left"}]}]},
    {"name": "Toggle", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 50], "sizeDelta": [200, 120]},
        {"type": "Toggle", "onValueChanged": [{"target": "Log", "op": "takeSwitch"}]}]},
    {"name": "Disabled", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, -100], "sizeDelta": [400, 120]}, {"type": "Image"},
        {"type": "Button", "interactable": false}]},
    {"name": "Hidden", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, -250], "sizeDelta": [400, 120]}, {"type": "CanvasGroup", "alpha": 0}],
     "children": [{"name": "HiddenButton", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Image"}, {"type": "Button"}]}]},
    {"name": "Inactive", "active": false, "components": [
        {"type": "RectTransform", "anchoredPosition": [0, -250], "sizeDelta": [400, 120]}, {"type": "Image"}, {"type": "Button"}]},
    {"name": "Offscreen", "components": [
        {"type": "RectTransform", "anchoredPosition": [1500, -250], "sizeDelta": [400, 120]}, {"type": "Image"}, {"type": "Button"}]},
    {"name": "List", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, -500], "sizeDelta": [800, 200]}, {"type": "Image"},
        {"type": "ScrollRect"}, {"type": "RectMask"}],
     "children": [{"name": "Content", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1],
                                                     "pivot": [0.5, 1], "sizeDelta": [0, 400]}],
       "children": [
        {"name": "Row0", "components": [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
                                         "anchoredPosition": [0, 0], "sizeDelta": [600, 150]}, {"type": "Image"}, {"type": "Button"}]},
        {"name": "Row1", "components": [{"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1],
                                         "anchoredPosition": [0, -250], "sizeDelta": [600, 150]}, {"type": "Image"}, {"type": "Button"}]}]}]},
    {"name": "Dialog", "active": false, "components": [{"type": "RectTransform", "stretch": true}, {"type": "Image", "color": "overlay"}],
     "children": [{"name": "DialogOk", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 0], "sizeDelta": [400, 120]}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "Log", "op": "takeText", "arg": "ok"}]}]}]}
  ]}
]})";

const char* sceneWithWatcher() {
    engine::ComponentRegistry::define<BackWatcher>("BackWatcher");
    return kScene;
}

class KeyboardFocus : public ::testing::Test {
protected:
    UiWorld w{sceneWithWatcher()};
    // The ring's state is the program's, as the selection is; a scene load clears it, this world does not load one.
    void SetUp() override { engine::FocusNavigator::setRingShown(false); }

    void key(Key k) {
        InputInjector::key(k);
        w.frame();
    }
    std::string focused() {
        engine::GameObject* o = engine::EventSystem::selectedObject();
        return o ? o->name() : "none";
    }
    std::vector<std::string> walk(Key k, int presses) {
        std::vector<std::string> seen;
        for (int i = 0; i < presses; ++i) {
            key(k);
            seen.push_back(focused());
        }
        return seen;
    }
    engine::InputField& field(const char* name) { return *w.object(name).getComponent<engine::InputField>(); }
    int backSeen() { return w.object("Log").getComponent<BackWatcher>()->seen; }
};

}  // namespace

TEST_F(KeyboardFocus, TabWalksTheReachableControlsInReadingOrderAndWrapsBothWays) {
    EXPECT_EQ(walk(Key::Tab, 8), (std::vector<std::string>{"Email", "Password", "Left", "Right", "Toggle", "Row0", "Row1", "Email"}));
    EXPECT_EQ(walk(Key::BackTab, 3), (std::vector<std::string>{"Row1", "Row0", "Toggle"}));
    // Shift+Tab with nothing focused starts at the end.
    engine::EventSystem::setSelected(nullptr);
    EXPECT_EQ(walk(Key::BackTab, 1), (std::vector<std::string>{"Row1"}));
    // The row scrolled out of its list was scrolled into view when it took the focus.
    const auto list = w.object("List").getComponent<engine::RectTransform>()->screenRect();
    const auto row = w.object("Row1").getComponent<engine::RectTransform>()->screenRect();
    EXPECT_GE(row.min.y, list.min.y - 0.5f);
    EXPECT_LE(row.max.y, list.max.y + 0.5f);
}

TEST_F(KeyboardFocus, AFocusedFieldTakesTypingAndEnterAndSpaceActivateAsATapDoes) {
    key(Key::Tab);
    ASSERT_EQ(focused(), "Email");
    EXPECT_TRUE(field("Email").isFocused()) << "Tab into a field starts editing it";
    InputInjector::text("anna@example.com");
    w.frame();
    key(Key::Tab);
    InputInjector::text("se cret");  // a space typed in a field is text, not a press
    key(Key::Space);
    EXPECT_EQ(field("Email").text(), "anna@example.com");
    EXPECT_EQ(field("Password").text(), "se cret");
    EXPECT_FALSE(field("Email").isFocused());
    EXPECT_TRUE(w.calls().empty()) << "Tab out of a field submits nothing";

    key(Key::Tab);
    key(Key::Enter);  // Left
    key(Key::Tab);
    key(Key::Space);  // Right
    key(Key::Tab);
    key(Key::Space);  // Toggle on
    key(Key::Enter);  // and off
    EXPECT_EQ(w.calls(), (std::vector<std::string>{"text:left", "text:right", "on", "off"}));

    // Enter in an edited field is the field's (its submit), never also a press of what it moves to.
    w.calls().clear();
    key(Key::Tab);
    key(Key::Tab);
    ASSERT_EQ(focused(), "Row1");
    key(Key::Tab);
    ASSERT_EQ(focused(), "Email");
    key(Key::Enter);
    EXPECT_EQ(w.calls(), (std::vector<std::string>{"text:submitted"}));
}

TEST_F(KeyboardFocus, EscapeLeavesAnEditedFieldFirstAndIsTheBackKeyAfterwards) {
    key(Key::Tab);
    ASSERT_TRUE(field("Email").isFocused());
    InputInjector::back();
    w.frame();
    EXPECT_FALSE(field("Email").isFocused());
    EXPECT_EQ(focused(), "Email") << "the focus stays where it was";
    EXPECT_EQ(backSeen(), 0) << "leaving the field used the key";
    InputInjector::back();
    w.frame();
    EXPECT_EQ(backSeen(), 1);
    key(Key::Enter);  // Enter on the focused field edits it again
    EXPECT_TRUE(field("Email").isFocused());
}

TEST_F(KeyboardFocus, ADialogOnTopKeepsTheFocusAmongItsOwnControls) {
    key(Key::Tab);
    engine::GameObject& dialog = *w.object("Canvas").findChild("Dialog");
    dialog.setActive(true);
    w.frame();
    EXPECT_EQ(walk(Key::Tab, 3), (std::vector<std::string>{"DialogOk", "DialogOk", "DialogOk"}));
    EXPECT_EQ(walk(Key::BackTab, 1), (std::vector<std::string>{"DialogOk"}));
    key(Key::Enter);
    EXPECT_EQ(w.calls(), (std::vector<std::string>{"text:ok"}));
    dialog.setActive(false);
    w.frame();
    EXPECT_EQ(walk(Key::Tab, 1), (std::vector<std::string>{"Email"}));
}

TEST_F(KeyboardFocus, TheRingShowsAfterKeyboardUseOnlyAndATapTakesItAway) {
    EXPECT_FALSE(engine::FocusNavigator::ringShown());
    w.click("Left");
    EXPECT_EQ(focused(), "Left");
    EXPECT_FALSE(engine::FocusNavigator::ringShown()) << "a tap focuses without a ring";
    key(Key::Tab);
    EXPECT_EQ(focused(), "Right");
    EXPECT_TRUE(engine::FocusNavigator::ringShown());
    w.click("Toggle");
    EXPECT_FALSE(engine::FocusNavigator::ringShown());
    key(Key::Space);
    EXPECT_TRUE(engine::FocusNavigator::ringShown()) << "a key that uses the focus shows where it is";
}
