// What a screen reader would be told about each kind of element, computed from real widgets parsed
// from scene JSON on the headless backend, and the script command that reads it.

#include "UiWorld.h"
#include "engine/automation/ScriptRunner.h"
#include "engine/ui/Accessible.h"
#include "engine/ui/AccessibleLabel.h"
#include "engine/ui/Icon.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

using engine::Accessible;
using uitest::UiWorld;

namespace {

// No catalogue is loaded here: a catalogue text reads as its key ("icon.search").
const char* kScene = R"({"objects": [
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
    {"name": "Title", "components": [{"type": "RectTransform", "anchoredPosition": [0, 850], "sizeDelta": [900, 100]},
                                     {"type": "Text", "text": "Settings", "fontSize": "heading", "bold": true}]},
    {"name": "Body", "components": [{"type": "RectTransform", "anchoredPosition": [0, 750], "sizeDelta": [900, 100]},
                                    {"type": "Text", "text": "How fast the camera turns"}]},
    {"name": "Empty", "components": [{"type": "RectTransform", "anchoredPosition": [0, 650], "sizeDelta": [900, 60]},
                                     {"type": "Text", "text": ""}]},
    {"name": "SignIn", "components": [{"type": "RectTransform", "anchoredPosition": [0, 500], "sizeDelta": [400, 120]},
                                      {"type": "Image", "color": "primary"}, {"type": "Button", "interactable": false}],
     "children": [{"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Icon", "icon": "check"}]},
                  {"name": "Label", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Text", "text": "Sign in"}]}]},
    {"name": "Search", "components": [{"type": "RectTransform", "anchoredPosition": [-300, 350], "sizeDelta": [120, 120]},
                                      {"type": "Button"}],
     "children": [{"name": "Icon", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Icon", "icon": "search"}]}]},
    {"name": "Forgot", "components": [{"type": "RectTransform", "anchoredPosition": [200, 350], "sizeDelta": [400, 120]},
                                      {"type": "Button"}, {"type": "AccessibleLabel", "role": "link"}],
     "children": [{"name": "Label", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Text", "text": "Forgot password?"}]}]},
    {"name": "Row", "components": [{"type": "RectTransform", "anchoredPosition": [0, 200], "sizeDelta": [900, 120]}], "children": [
      {"name": "Label", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Text", "text": "Invert turning"}]},
      {"name": "Switch", "components": [{"type": "RectTransform", "sizeDelta": [140, 120]}, {"type": "Toggle", "isOn": true}]}]},
    {"name": "Speed", "components": [{"type": "RectTransform", "anchoredPosition": [0, 50], "sizeDelta": [900, 80]},
                                     {"type": "Slider", "minValue": 10, "maxValue": 200, "value": 120},
                                     {"type": "AccessibleLabel", "key": "settings.turningSpeed"}]},
    {"name": "Password", "components": [{"type": "RectTransform", "anchoredPosition": [0, -100], "sizeDelta": [800, 120]},
                                        {"type": "InputField", "contentType": "Password", "text": "secret1"}],
     "children": [{"name": "Text", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Text"}]},
                  {"name": "Placeholder", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Text", "text": "Password"}]}]},
    {"name": "Email", "components": [{"type": "RectTransform", "anchoredPosition": [0, -250], "sizeDelta": [800, 120]},
                                     {"type": "InputField", "text": "anna@example.com"}],
     "children": [{"name": "Text", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Text"}]},
                  {"name": "Placeholder", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Text", "text": "E-mail address"}]}]},
    {"name": "Spinner", "components": [{"type": "RectTransform", "anchoredPosition": [0, -400], "sizeDelta": [100, 100]},
                                       {"type": "Icon", "icon": "spinner"}]},
    {"name": "Parts", "components": [{"type": "RectTransform", "anchoredPosition": [0, -650], "sizeDelta": [900, 300]},
                                     {"type": "ScrollRect"}, {"type": "AccessibleLabel", "key": "basket.basket"}], "children": [
      {"name": "Content", "components": [{"type": "RectTransform", "stretch": true}], "children": [
        {"name": "PartRow", "components": [{"type": "RectTransform", "sizeDelta": [900, 120]}], "children": [
          {"name": "Number", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "CW-2000"}]},
          {"name": "Name", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "Conveyor"}]},
          {"name": "Remove", "components": [{"type": "RectTransform", "sizeDelta": [120, 120]}, {"type": "Button"}],
           "children": [{"name": "Icon", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Icon", "icon": "close"}]}]}]}]}]},
    {"name": "Dialog", "components": [{"type": "RectTransform", "anchoredPosition": [0, -900], "sizeDelta": [900, 100]},
                                      {"type": "AccessibleLabel", "role": "dialog"}],
     "children": [{"name": "Message", "components": [{"type": "RectTransform", "stretch": true}, {"type": "Text", "text": "Leave without sending?"}]}]}
  ]}]})";

// Gives the element's description, or a fixed phrase when the object has no element of its own, so
// both outcomes fit in one table of expected strings. The path has to name an object that exists,
// because the result of find is dereferenced directly. Paths may start below the root, as
// "Row/Switch" does; the parent is needed where a name repeats, such as Label, which SignIn,
// Forgot and Row each have.
std::string told(const std::string& path) {
    const std::optional<Accessible> a = Accessible::of(*engine::GameObject::find(path));
    return a ? a->describe() : "(not in the tree)";
}

}  // namespace

// Role from the component, name from the label, the icon's meaning, the row's label or the
// scene file, and the state that matters; a password's text is never told.
TEST(Accessible, EachKindOfElementIsToldByItsRoleNameAndState) {
    UiWorld w(kScene);
    // The expected strings read as role, quoted name, then state in brackets where there is one.
    // Speed has minValue 10, maxValue 200 and value 120, hence "(120 of 10 to 200)", and its name
    // is the bare key from its AccessibleLabel. Switch has no text of its own and takes "Invert
    // turning" from the Label beside it. Password is named by its placeholder, and "secret1"
    // appears nowhere. Forgot is a Button, but the role in its AccessibleLabel makes it a link.
    // PartRow has only a RectTransform; it counts as a list item inside the ScrollRect's content.
    const std::pair<const char*, const char*> cases[] = {
        {"Canvas/Title", "heading \"Settings\""},
        {"Canvas/Body", "text \"How fast the camera turns\""},
        {"Canvas/Empty", "(not in the tree)"},
        {"Canvas", "(not in the tree)"},
        // The label's text wins over the icon beside it; a label inside a control is no element of its own.
        {"Canvas/SignIn", "button \"Sign in\" (disabled)"},
        {"SignIn/Label", "(not in the tree)"},
        {"SignIn/Icon", "(not in the tree)"},
        {"Canvas/Search", "button \"icon.search\""},
        {"Canvas/Forgot", "link \"Forgot password?\""},
        {"Row/Switch", "checkbox \"Invert turning\" (checked)"},
        {"Canvas/Speed", "slider \"settings.turningSpeed\" (120 of 10 to 200)"},
        {"Canvas/Password", "textfield \"Password\" (password)"},
        {"Canvas/Email", "textfield \"E-mail address\" (value \"anna@example.com\")"},
        {"Canvas/Spinner", "image \"icon.spinner\""},
        {"Canvas/Parts", "list \"basket.basket\""},
        // A row reads its texts; its controls are elements of their own.
        {"Content/PartRow", "listitem \"CW-2000, Conveyor\""},
        {"PartRow/Remove", "button \"icon.close\""},
        {"Canvas/Dialog", "dialog \"Leave without sending?\""},
    };
    // EXPECT_EQ does not stop the test, so one run shows every row that is off, and the path says
    // which.
    for (const auto& [path, expected] : cases) EXPECT_EQ(told(path), expected) << path;

    // Computed when asked: a changed label, state or text is told at once.
    w.object("SignIn").getComponent<engine::Selectable>()->interactable = true;
    // The text changes on the child, while the check below asks the button, whose name is taken
    // from that child.
    w.object("SignIn/Label").getComponent<engine::Text>()->text = "Signing in";
    w.object("Row/Switch").getComponent<engine::Toggle>()->setIsOn(false);
    w.object("Canvas/Email").getComponent<engine::InputField>()->setText("");
    // Two changes show in one string: the new name, and no "(disabled)" since the button became
    // interactable. An enabled button has no state part at all.
    EXPECT_EQ(told("Canvas/SignIn"), "button \"Signing in\"");
    // Unlike the button, a checkbox tells its state both ways, so switching it off changes the
    // words and does not remove them.
    EXPECT_EQ(told("Row/Switch"), "checkbox \"Invert turning\" (not checked)");
    EXPECT_EQ(told("Canvas/Email"), "textfield \"E-mail address\"");
}

// Checks which roles an object's components allow, and that role names convert to roles and back.
TEST(Accessible, RolesFitTheirComponents) {
    UiWorld w(kScene);
    using R = Accessible::Role;
    // The comparison depends on order, so the roles must come back in just this sequence. Forgot
    // is already labelled as a link, yet Button is still listed: the answer follows the component
    // and is not narrowed to the role now in use.
    EXPECT_EQ(Accessible::rolesFitting(w.object("Canvas/Forgot")), (std::vector<R>{R::Button, R::Dialog, R::Link}));
    // Link is offered for the button above but not for a toggle, while Dialog is in both lists.
    EXPECT_EQ(Accessible::rolesFitting(w.object("Row/Switch")), (std::vector<R>{R::CheckBox, R::Dialog}));
    // An empty list therefore means no restriction, and a caller must not read it as "no role
    // fits". The role this object already has does not change that.
    EXPECT_TRUE(Accessible::rolesFitting(w.object("Canvas/Dialog")).empty());  // a bare panel may be anything
    // A round trip through the name, which fails if two roles share a name or a name is not
    // recognised. The list is written by hand, so a role added to the enum is tested only once it
    // is added here too.
    for (R r : {R::Button, R::CheckBox, R::Slider, R::TextField, R::List, R::ListItem, R::Link, R::Image, R::Heading,
                R::Text, R::Dialog})
        EXPECT_EQ(Accessible::roleNamed(Accessible::roleName(r)), r) << Accessible::roleName(r);
    // "toggle" is the component's type name in scene files; the role it gets is called "checkbox".
    // The scripts below use the same word to provoke the unknown-role error.
    EXPECT_FALSE(Accessible::roleNamed("toggle"));
}

// expect-access reads the same view: a wrong role or name fails with what was seen, an unknown
// role is a script error.
TEST(Accessible, ScriptsExpectRolesAndNames) {
    // One world serves all the scripts in turn. That works because they hold nothing but
    // expect-access lines; a script that changed the scene would affect the cases after it.
    UiWorld w(kScene);
    struct Case {
        const char* script;
        // The runner's result: 0 when the expectations held, 1 when one failed, 2 when the script
        // itself is wrong.
        int code;
        // A fragment that must occur somewhere in the report, so a case can quote just the telling
        // part of a long message.
        const char* report;
    };
    // The text runs to the end of the line, so "Forgot password?" needs no quotes. State is not
    // part of the expectation: Row/Switch passes without a word about being checked, though a
    // failure does show it, as "(disabled)" for SignIn. Canvas and Missing both give 1 but differ
    // in the reason: the first exists without being an element, the second is no active object. An
    // unknown role or a missing text gives 2, with the line number in the message.
    const Case cases[] = {
        {"expect-access Forgot link Forgot password?\nexpect-access \"Row/Switch\" checkbox Invert turning", 0, ""},
        {"expect-access Password textfield Password", 0, ""},
        {"expect-access Forgot button Forgot password?", 1,
         "script line 1: expected the button \"Forgot password?\" at \"Forgot\", saw link \"Forgot password?\""},
        {"expect-access SignIn button Sign up", 1, "saw button \"Sign in\" (disabled)"},
        {"expect-access Canvas button Canvas", 1, "\"Canvas\" is not in the accessible tree"},
        {"expect-access Missing button Gone", 1, "which is not an active object"},
        {"expect-access Forgot toggle Forgot password?", 2, "line 1: the roles are button, checkbox, slider"},
        {"expect-access Forgot link", 2, "line 1: expect-access takes NAME ROLE TEXT..."},
    };
    for (const Case& c : cases) {
        std::string error, report;
        auto script = engine::Script::parse(c.script, error);
        // Stays 2 when the script does not parse, the same code as other script errors; otherwise
        // run() replaces it.
        int code = 2;
        if (script) {
            engine::ScriptRunner runner(*w.engine, {});
            // Set before run() so that no report is missed. Assigning keeps only the latest
            // report, and the string is declared outside this block, so it outlives the runner
            // that writes to it.
            runner.setReporter([&](const std::string& r) { report = r; });
            code = runner.run(*script);
        } else {
            // A parse error goes into the same string as a runner's report, so the two checks
            // below serve both paths.
            report = error;
        }
        EXPECT_EQ(code, c.code) << c.script << "\n" << report;
        // The whole report is printed on failure, since the fragment alone would not show what
        // came instead.
        EXPECT_NE(report.find(c.report), std::string::npos) << c.script << " reported: " << report;
    }
}
