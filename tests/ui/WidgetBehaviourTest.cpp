// Widget behaviour on the headless backend: real scene JSON, the engine's frame loop, and input
// injected as a person would give it (pointer presses and releases, drags, typed text, keys).

#include "UiWorld.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

using engine::InputInjector;
using uitest::UiWorld;

namespace {

// Portrait headless screen 1080 x 1920 at scale 1: canvas units are pixels, y up from the bottom.
// The "Panel" button calls a recorder inside its own subtree, so a copy must call the copy's.
const char* kScene = R"({"objects": [
  {"name": "Log", "components": [{"type": "Recorder"}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
    {"name": "Field", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 500], "sizeDelta": [800, 120]},
        {"type": "Image", "color": "surface", "borderWidth": 3, "cornerRadius": "control"},
        {"type": "InputField", "onEndEdit": [{"target": "Log", "op": "takeText"}],
         "onSubmit": [{"target": "Log", "op": "takeText", "arg": "submitted"}]}],
     "children": [
        {"name": "Text", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Text"}]},
        {"name": "Placeholder", "components": [{"type": "RectTransform", "stretch": true},
                                               {"type": "Text", "text": "E-mail", "color": "textSecondary"}]}]},
    {"name": "Button", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 300], "sizeDelta": [400, 120]},
        {"type": "Image", "color": "primary"},
        {"type": "Button", "onClick": [{"target": "Log", "op": "hit"}]}],
     "children": [{"name": "Label", "components": [{"type": "RectTransform", "stretch": true},
                                                   {"type": "Text", "text": "Sign in", "alignment": "MiddleCenter"}]}]},
    {"name": "Toggle", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, 100], "sizeDelta": [200, 120]},
        {"type": "Toggle", "onValueChanged": [{"target": "Log", "op": "takeSwitch"}]}]},
    {"name": "Disabled", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, -100], "sizeDelta": [400, 120]},
        {"type": "Image"},
        {"type": "Button", "interactable": false, "onClick": [{"target": "Log", "op": "hit"}]}]},
    {"name": "Slider", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, -300], "sizeDelta": [1000, 80]},
        {"type": "Slider", "wholeNumbers": true, "value": 5, "maxValue": 10, "minValue": 0,
         "onValueChanged": [{"target": "Log", "op": "takeNumber"}]}]},
    {"name": "Hidden", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, -600], "sizeDelta": [400, 120]},
        {"type": "CanvasGroup", "alpha": 0}],
     "children": [{"name": "HiddenButton", "components": [
        {"type": "RectTransform", "stretch": true}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "Log", "op": "hit"}]}]}]},
    {"name": "Panel", "components": [
        {"type": "RectTransform", "anchoredPosition": [0, -800], "sizeDelta": [400, 120]},
        {"type": "Recorder"}],
     "children": [{"name": "PanelButton", "components": [
        {"type": "RectTransform", "stretch": true}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "Panel", "op": "hit"}]}]}]}
  ]}
]})";

// Fetches a component that the test relies on, and throws if the object or the component is
// absent, so the returned reference is never null.
template <class T>
T& get(UiWorld& w, const std::string& path) {
    auto* c = w.object(path).getComponent<T>();
    if (!c) throw std::runtime_error("no component on " + path);
    return *c;
}

// Each test gets a fresh scene of every widget kind.
class WidgetBehaviour : public ::testing::Test {
protected:
    UiWorld w{kScene};
};

}  // namespace

// The three extra frames would bring out a click that fires again after the release.
TEST_F(WidgetBehaviour, AClickOnAButtonFiresOnClickOnce) {
    w.click("Button");
    w.frame(3);
    EXPECT_EQ(w.calls(), std::vector<std::string>{"hit"});
}

// Both events are waiting when the single frame runs. The release must not cancel out the press,
// or a quick tap on a slow frame would be lost.
TEST_F(WidgetBehaviour, PressAndReleaseWithinOneFrameStillClickOnce) {
    glm::vec2 p = w.centre("Button");
    InputInjector::pointerDown(p);
    InputInjector::pointerUp(p);
    w.frame();
    EXPECT_EQ(w.calls(), std::vector<std::string>{"hit"});
}

// Plays two gestures in turn, and the one check for an empty log at the end covers both. A click
// needs press and release on the same control.
TEST_F(WidgetBehaviour, APressOutsideReleasedInsideOrInsideReleasedOutsideDoesNotClick) {
    // The point (60, 60) hits nothing: the lowest control, Panel, spans y 100 to 220 and x 340 to
    // 740.
    glm::vec2 inside = w.centre("Button"), outside(60, 60);
    InputInjector::pointerDown(outside);
    w.frame();
    InputInjector::pointerMove(inside);
    w.frame();
    InputInjector::pointerUp(inside);
    w.frame();
    InputInjector::pointerDown(inside);
    w.frame();
    // Shows that the press did reach the button, so the empty log below comes from where the
    // release fell and not from a press that missed.
    EXPECT_TRUE(get<engine::Button>(w, "Canvas/Button").isPressed());
    InputInjector::pointerUp(outside);
    w.frame();
    EXPECT_FALSE(get<engine::Button>(w, "Canvas/Button").isPressed());
    EXPECT_TRUE(w.calls().empty());
}

TEST_F(WidgetBehaviour, ATouchOfTheFirstFingerClicksLikeTheMouse) {
    glm::vec2 p = w.centre("Button");
    InputInjector::touchBegin(0, p);
    w.frame();
    InputInjector::touchEnd(0, p);
    w.frame();
    EXPECT_EQ(w.calls(), std::vector<std::string>{"hit"});
}

// The second half switches the same button on and clicks it again. This shows that the flag is
// read at click time, and that the first click failed because of the flag and not because of a
// wrong position.
TEST_F(WidgetBehaviour, AButtonThatIsNotInteractableDoesNotClick) {
    w.click("Disabled");
    EXPECT_TRUE(w.calls().empty());
    get<engine::Button>(w, "Disabled").interactable = true;
    w.click("Disabled");
    EXPECT_EQ(w.calls(), std::vector<std::string>{"hit"});
}

TEST_F(WidgetBehaviour, AToggleFlipsOnEachClickAndReportsTheNewState) {
    auto& t = get<engine::Toggle>(w, "Toggle");
    w.click("Toggle");
    EXPECT_TRUE(t.isOn());
    w.click("Toggle");
    EXPECT_FALSE(t.isOn());
    // The state is set from code without raising the event, so the list below must still hold two
    // entries, not three.
    t.setIsOnWithoutNotify(true);
    EXPECT_EQ(w.calls(), (std::vector<std::string>{"on", "off"}));
}

// Five pointer events lead to three reports, because a report is due only when the rounded value
// changes.
TEST_F(WidgetBehaviour, ASliderFollowsADragInWholeNumbersAndReportsEachChangeOnce) {
    auto& s = get<engine::Slider>(w, "Slider");
    EXPECT_FLOAT_EQ(s.value(), 5.0f);
    // Track from x 40 to 1040: 100 px per step; 10 % of the way in is 1, 73 % rounds to 7.
    glm::vec2 c = w.centre("Slider");
    // The press alone moves the value, before any drag: (140 - 40) / 1000 of the range 0 to 10 is
    // 1, down from 5.
    InputInjector::pointerDown(glm::vec2(140, c.y));
    w.frame();
    EXPECT_FLOAT_EQ(s.value(), 1.0f);
    // (770 - 40) / 1000 x 10 is 7.3, which rounds to 7. The next move, to x 780, gives 7.4 and so
    // 7 again, and must not be reported a second time.
    InputInjector::pointerMove(glm::vec2(770, c.y));
    w.frame();
    InputInjector::pointerMove(glm::vec2(780, c.y + 300));  // off the track vertically: still dragging
    w.frame();
    EXPECT_FLOAT_EQ(s.value(), 7.0f);
    InputInjector::pointerMove(glm::vec2(2000, c.y));  // past the end: clamped
    w.frame();
    InputInjector::pointerUp(glm::vec2(2000, c.y));
    w.frame();
    EXPECT_FLOAT_EQ(s.value(), 10.0f);
    EXPECT_EQ(w.calls(), (std::vector<std::string>{"number:1.000000", "number:7.000000", "number:10.000000"}));
}

// Follows one field through a whole edit: focus, typing, deleting, masking, Enter, and text that
// arrives too late. The steps build on each other, so each check relies on the state left by the
// one before.
TEST_F(WidgetBehaviour, AnInputFieldTypesDeletesMasksShowsItsPlaceholderAndEndsEditing) {
    auto& f = get<engine::InputField>(w, "Field");
    auto& placeholder = get<engine::Text>(w, "Field/Placeholder");
    EXPECT_TRUE(placeholder.enabled());
    w.click("Field");
    EXPECT_TRUE(f.isFocused());
    EXPECT_TRUE(w.platform->textInputActive());  // the on-screen keyboard was asked for
    InputInjector::text("ab\xC3\xA9");           // "abé": the last character is two bytes
    w.frame();
    EXPECT_EQ(f.text(), "ab\xC3\xA9");
    EXPECT_FALSE(placeholder.enabled());
    // One Backspace removes the whole last character, both of its bytes. Removing a single byte
    // would leave broken UTF-8 behind "ab".
    InputInjector::key(engine::Key::Backspace);
    w.frame();
    EXPECT_EQ(f.text(), "ab");
    EXPECT_EQ(engine::UiModule::displayedText(w.object("Field")), "ab");
    f.setContentType(engine::InputField::ContentType::Password);  // shown at once, no frame needed
    EXPECT_EQ(get<engine::Text>(w, "Field/Text").text, "**");
    EXPECT_EQ(engine::UiModule::displayedText(w.object("Field")), "**");
    InputInjector::key(engine::Key::Enter);
    w.frame();
    EXPECT_FALSE(f.isFocused());
    EXPECT_FALSE(w.platform->textInputActive());
    InputInjector::text("ignored");  // no longer editing
    w.frame();
    EXPECT_EQ(f.text(), "ab");
    // The placeholder comes back at once, without a frame. Setting the text from code isn't an
    // edit, so it adds nothing to the log checked below.
    f.setText("");
    EXPECT_TRUE(placeholder.enabled());
    // Enter ends editing, then submits.
    EXPECT_EQ(w.calls(), (std::vector<std::string>{"text:ab", "text:submitted"}));
}

// Leaving a field by pressing elsewhere ends the edit just as Enter does, but without the submit.
TEST_F(WidgetBehaviour, APressElsewhereEndsEditingClearsTheSelectionAndSubmitsNothing) {
    w.click("Field");
    // The static call and the current instance must give the same answer.
    EXPECT_EQ(engine::EventSystem::selectedObject(), &w.object("Field"));
    EXPECT_EQ(engine::EventSystem::current()->currentSelectedGameObject(), &w.object("Field"));
    w.click(glm::vec2(60, 60));
    EXPECT_EQ(engine::EventSystem::selectedObject(), nullptr);
    // Nothing was typed, so onEndEdit delivers an empty string and the recorder adds only its
    // prefix. A submit would have added "text:submitted".
    EXPECT_EQ(w.calls(), std::vector<std::string>{"text:"});
}

// HiddenButton stretches over the whole of its invisible parent, so the parent's centre lies on
// the button. The group must keep it from being clicked and also from counting as UI under the
// pointer.
TEST_F(WidgetBehaviour, AGroupAtAlpha0HidesItsButtonsFromThePointer) {
    glm::vec2 p = w.centre("Hidden");
    w.click(p);
    EXPECT_TRUE(w.calls().empty());
    // The id -1 used below asks about the mouse pointer, which this move puts over the hidden
    // group.
    InputInjector::pointerMove(p);
    w.frame();
    EXPECT_FALSE(engine::EventSystem::isPointerOverUI(-1));
}

// The controls stand in one column, from the top: Field at y 1460, Button 1260, Toggle 1060,
// Disabled 860 and Slider 660. The right neighbour is therefore the nearest one in the given
// direction that can be used.
TEST_F(WidgetBehaviour, NavigationDownFindsTheNearestInteractableControlBelow) {
    auto& field = get<engine::InputField>(w, "Field");
    auto& button = get<engine::Button>(w, "Canvas/Button");
    EXPECT_EQ(field.findSelectableOnDown(), &button);
    EXPECT_EQ(button.findSelectableOnDown(), &get<engine::Toggle>(w, "Toggle"));
    // The disabled button below the toggle is passed over.
    EXPECT_EQ(get<engine::Toggle>(w, "Toggle").findSelectableOnDown(), &get<engine::Slider>(w, "Slider"));
    EXPECT_EQ(button.findSelectableOnUp(), &field);
    // Tab in a field moves the selection down.
    w.click("Field");
    // Tab takes the same way as findSelectableOnDown() above, so the selection lands on Button.
    // The click before it is needed because Tab starts from the selected field.
    InputInjector::key(engine::Key::Tab);
    w.frame();
    EXPECT_EQ(engine::EventSystem::selectedObject(), &w.object("Canvas/Button"));
}

// The centre of Button is covered by its stretched Label, so the first check also shows that a
// label counts as part of its control.
TEST_F(WidgetBehaviour, ThePointerTestSeesControlsAndLabelsOwnersNotEmptyCanvasForMouseAndFingers) {
    InputInjector::pointerMove(w.centre("Button"));
    w.frame();
    EXPECT_TRUE(engine::EventSystem::isPointerOverUI(-1));
    EXPECT_TRUE(engine::EventSystem::isPointerOverUI(0));  // no finger 0 down: the mouse pointer
    InputInjector::pointerMove(glm::vec2(60, 60));
    w.frame();
    EXPECT_FALSE(engine::EventSystem::isPointerOverUI(-1));
    // The mouse was last moved to empty canvas, so a true answer for finger 0 has to come from
    // where the finger is.
    InputInjector::touchBegin(0, w.centre("Slider"));
    w.frame();
    EXPECT_TRUE(engine::EventSystem::isPointerOverUI(0));
    InputInjector::touchEnd(0, w.centre("Slider"));
    w.frame();
}

// The onClick of PanelButton names its target "Panel". In a copy, that binding must lead to the
// copy's own Recorder, even after the copy is renamed; otherwise every copy would report to the
// original.
TEST_F(WidgetBehaviour, ACopiedPanelSButtonCallsTheCopySRecorder) {
    engine::GameObject& panel = w.object("Panel");
    engine::GameObject& copy = engine::GameObject::instantiate(panel, panel.parent());
    // The new name gives the copy a path of its own; until then "Panel" would fit both objects.
    copy.setName("PanelCopy");
    // The copy starts on top of the original. At -450 it spans y 450 to 570, clear of Slider above
    // (from 620) and Hidden below (up to 420), so the click can only reach the copy.
    get<engine::RectTransform>(w, "PanelCopy").anchoredPosition = glm::vec2(0, -450);
    w.frame();
    w.click("PanelCopy/PanelButton");
    EXPECT_EQ(copy.getComponent<uitest::Recorder>()->calls, std::vector<std::string>{"hit"});
    EXPECT_TRUE(panel.getComponent<uitest::Recorder>()->calls.empty());
}

TEST_F(WidgetBehaviour, AutomationReportsCentresAndShownTexts) {
    // The canvas centre is (540, 960), and the button is anchored 300 above it: y 1260.
    EXPECT_EQ(w.centre("Canvas/Button"), glm::vec2(540, 1260));
    EXPECT_EQ(engine::UiModule::displayedText(w.object("Canvas/Button")), "Sign in");
    w.object("Canvas/Button").setActive(false);
    // An inactive object has no screen centre. The module is asked directly because w.centre()
    // throws when there is none.
    EXPECT_FALSE(engine::UiModule::screenCenterOf(*w.object("Canvas").findChild("Button")).has_value());
}
