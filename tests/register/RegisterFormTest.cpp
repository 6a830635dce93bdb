// The registration form's checks, slides and values through the real scene's widgets, offline
// from any back end (nothing here is sent).
#include <memory>

#include "app/main/AppComponents.h"
#include "engine/core/Engine.h"
#include "engine/core/Platform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "tests/app/AppTestBase.h"
#include "tests/register/RegisterSceneDriver.h"

using engine::Theme;

namespace {

// Drives the registration form's two panels through taps, typed text and keys, and reads back the
// messages, labels and panel positions. The forward button checks the first panel and slides to
// the second, where consent makes it usable again; the back button returns a step or leaves the
// scene. isRegistered tells that the first step was passed, while registering1 and registering2
// tell that a forward or backward slide is running. Tests therefore run frames until a slide has
// ended before they measure final positions or use the second panel. They end at refused fields or
// read formValues directly, so nothing is sent.
class RegisterForm : public AppTest {
protected:
    // The driver works on the base class's engine t, which is ready by then because bases are
    // built before members.
    RegisterForm() : AppTest(RegisterSceneDriver::scenesFolder()), scene(t) {}
    void SetUp() override { scene.open(); }

    // The message on the line under the field, in the error colour; the field keeps its text.
    void expectMessage(const std::string& fieldName, const std::string& message) {
        EXPECT_EQ(RegisterSceneDriver::fieldMessage(fieldName), message) << fieldName;
        EXPECT_EQ(RegisterSceneDriver::text(fieldName + "/Error").color, Theme::current().error) << fieldName;
    }

    RegisterSceneDriver scene;
};

}  // namespace

TEST_F(RegisterForm, AnEmptyFirstPanelShowsEveryMessageAtOnceAndStays) {
    // Taken before the press, as the reference for the check that the panel has not moved.
    const glm::vec2 start = RegisterSceneDriver::panelPosition("Panel1");
    scene.tap("RegisterButton");
    expectMessage("InputEmail", "Invalid email");
    expectMessage("InputName", "Invalid name");
    expectMessage("InputPassword", "Doesn't meet requirements");
    expectMessage("InputCompany", "Invalid company");
    EXPECT_EQ(RegisterSceneDriver::fieldMessage("InputPhone"), "");  // optional
    // Long enough for a slide to finish, so a panel that wrongly moved on would be seen away from
    // its start.
    t.frames(30);
    EXPECT_FALSE(RegisterSceneDriver::form()->isRegistered);
    EXPECT_EQ(RegisterSceneDriver::panelPosition("Panel1"), start);
    EXPECT_EQ(RegisterSceneDriver::forwardLabel(), "Next");
    EXPECT_EQ(RegisterSceneDriver::text("StepIndicator").text, "1 of 2");
}

TEST_F(RegisterForm, EachFirstPanelFieldIsCheckedOnItsOwn) {
    struct Case {
        const char* what;
        const char* field;  // the field to type differently from a valid form
        const char* value;
        const char* messageField;  // "" when the panel passes
        const char* message;
    };
    // Each password case breaks one rule: abcdefg1 has the length and a digit but no capital,
    // Abcdef1 has both kinds but is one character short. A differing repetition is reported under
    // InputPassword, not under the field typed in. The e-mail check looks for an address inside
    // the text, so the words around it do no harm, and a name needs just one character, even a
    // blank.
    const Case cases[] = {
        {"a name of one blank passes", "InputName", " ", "", ""},
        {"an address-like part passes", "InputEmail", "mail jan.de-vries@mail.example-host.nl now", "", ""},
        {"no dot group", "InputEmail", "a@b", "InputEmail", "Invalid email"},
        {"not an address at all", "InputEmail", "not-an-email", "InputEmail", "Invalid email"},
        {"no upper-case letter", "InputPassword", "abcdefg1", "InputPassword", "Doesn't meet requirements"},
        {"seven characters", "InputPassword", "Abcdef1", "InputPassword", "Doesn't meet requirements"},
        {"the repetition differs", "InputPassword2", "Abcdefg2", "InputPassword", "Passwords don't match"},
        {"a phone number without country sign", "InputPhone", "0612345678", "InputPhone", "Invalid phonenumber"},
        {"a phone number with blanks", "InputPhone", "+31 612 345 678", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The scene is loaded afresh for each case, since a case that passed leaves the form on
        // its second panel.
        scene.open();
        scene.fillPanel1("jan@example.nl");
        auto& f = RegisterSceneDriver::field(c.field);
        // Typing adds to the text already in the field, so the valid value has to go first.
        f.setText("");
        scene.type(c.field, c.value);
        scene.tap("RegisterButton");
        // Fetched after the reload: a reference kept from the case before would point into the
        // scene that was left.
        Register& form = *RegisterSceneDriver::form();
        // An empty messageField marks a case that passes: the step is taken, and there is no
        // message to check or text to correct.
        if (*c.messageField == 0) {
            EXPECT_TRUE(form.isRegistered);
            EXPECT_EQ(RegisterSceneDriver::forwardLabel(), "Registreren");
            EXPECT_EQ(RegisterSceneDriver::text("StepIndicator").text, "2 of 2");
            continue;
        }
        EXPECT_FALSE(form.isRegistered);
        expectMessage(c.messageField, c.message);
        // What the user typed stays, to be corrected rather than typed again.
        EXPECT_EQ(RegisterSceneDriver::field(c.field).text(), c.value);
        // The refusal must not clear the repetition either, or a corrected password would no
        // longer match it.
        EXPECT_FALSE(RegisterSceneDriver::field("InputPassword2").text().empty());
        // Corrected, the field's message goes at the next try.
        RegisterSceneDriver::field(c.field).setText(std::string(c.field) == "InputPassword2" ? "Abcdefg1" :
                                                    std::string(c.field) == "InputEmail" ? "jan@example.nl" :
                                                    std::string(c.field) == "InputPhone" ? "" : "Abcdefg1");
        scene.tap("RegisterButton");
        EXPECT_EQ(RegisterSceneDriver::fieldMessage(c.messageField), "");
        // Passing now shows that the one changed value was all that held the panel back. The phone
        // number is corrected by emptying it, which passes because it is optional.
        EXPECT_TRUE(form.isRegistered);
    }
}

TEST_F(RegisterForm, PanelsSlideOneScreenWidthAndABackDuringTheSlideWaitsForIt) {
    const glm::vec2 p1 = RegisterSceneDriver::panelPosition("Panel1");
    const glm::vec2 p2 = RegisterSceneDriver::panelPosition("Panel2");
    EXPECT_FLOAT_EQ(p2.x - p1.x, 1080.0f);  // waiting one screen to the right
    scene.fillPanel1("jan@example.nl");
    scene.tap("RegisterButton");
    Register& form = *RegisterSceneDriver::form();
    EXPECT_TRUE(form.registering1);
    scene.tap("BackButton");  // during the forward slide
    // The form's state and the label go back at once, while the panels still move forward.
    EXPECT_FALSE(form.isRegistered);
    EXPECT_EQ(RegisterSceneDriver::forwardLabel(), "Next");
    // The number of frames matters: enough for the forward slide to end, but few enough that the
    // slide back is still running when registering2 is read.
    t.frames(17);  // the forward slide ends first ...
    EXPECT_FALSE(form.registering1);
    EXPECT_TRUE(form.registering2);
    t.frames(20);  // ... then the panels slide back
    EXPECT_FALSE(form.registering2);
    // Both panels must land exactly where they began; an offset left by the interrupted pair of
    // slides would add up with each further one.
    EXPECT_EQ(RegisterSceneDriver::panelPosition("Panel1"), p1);
    EXPECT_EQ(RegisterSceneDriver::panelPosition("Panel2"), p2);

    // Forward once more, to show that the queued return left the form usable. With Panel1 at x 0
    // and Panel2 at 1080, the slide ends at -1080 and 0.
    scene.tap("RegisterButton");
    t.frames(30);
    EXPECT_EQ(RegisterSceneDriver::panelPosition("Panel1"), p1 - glm::vec2(1080.0f, 0.0f));
    EXPECT_EQ(RegisterSceneDriver::panelPosition("Panel2"), p1);
}

TEST_F(RegisterForm, TheConsentSwitchGatesSendingOnTheSecondPanel) {
    scene.fillPanel1("jan@example.nl");
    scene.tap("RegisterButton");
    // Taps go to screen positions, so the second panel has to arrive before its switch can be
    // pressed.
    t.frames(30);
    auto& button = *RegisterSceneDriver::object("RegisterButton").getComponent<engine::Button>();
    EXPECT_FALSE(button.isInteractable());
    scene.tap("RegisterButton");  // no reaction: the empty address field is not even checked
    EXPECT_EQ(RegisterSceneDriver::fieldMessage("InputAddress"), "");
    scene.tap("AVGToggle");
    EXPECT_TRUE(button.isInteractable());
    scene.tap("RegisterButton");
    expectMessage("InputAddress", "Invalid address");
    expectMessage("InputPostcode", "Invalid postcode");
    expectMessage("InputCountry", "Invalid country");
    expectMessage("InputCity", "Invalid city");
    EXPECT_EQ(t.engine().activeSceneName(), "Register");
    // The refusal doesn't undo the first step: isRegistered stays true and the form remains on its
    // second panel.
    EXPECT_TRUE(RegisterSceneDriver::form()->isRegistered);
}

TEST_F(RegisterForm, TheFourteenValuesGoOutInOrderWithTheAppScopedDeviceId) {
    scene.reachSendableForm("jan@example.nl");
    // Set directly, so that the tab and the line feed get into the field. formValues takes out
    // blanks, tabs and line feeds alike: "+31 6\t1234\n5678" goes out as +31612345678.
    RegisterSceneDriver::field("InputPhone").setText("+31 6\t1234\n5678");  // pasted with breaks
    // The expected device values are read from the platform rather than written out, so the test
    // holds wherever it runs.
    const auto device = t.platform().deviceFacts();
    auto values = RegisterSceneDriver::form()->formValues();
    // The comparison covers the order as well as the contents. A switch that is off is sent as an
    // empty value, not left out, so later values keep their places.
    const Global::APIController::Values expected = {
        {"email", "jan@example.nl"}, {"name", "Jan de Vries"}, {"password", "Abcdefg1"},
        {"confirmPassword", "Abcdefg1"}, {"company", "De Vries Techniek"}, {"newsletter", ""},
        {"phone", "+31612345678"}, {"address", "Kade 12"}, {"postcode", "1011 AB"},
        {"country", "Nederland"}, {"city", "Amsterdam"}, {"os", device.operatingSystem},
        {"model", device.model}, {"MAC", device.appDeviceId},
    };
    EXPECT_EQ(values, expected);
    EXPECT_EQ(device.appDeviceId.size(), 32u);
    EXPECT_EQ(device.appDeviceId.find(':'), std::string::npos);  // not a hardware address
    scene.tap("AcceptToggle");
    // Index 5 is the newsletter, the sixth value. The values are gathered anew on each call, so
    // the switch shows up as "1" at once.
    EXPECT_EQ(RegisterSceneDriver::form()->formValues().at(5).second, "1");
}

TEST_F(RegisterForm, BackOnTheFirstPanelReturnsToThePreviousScene) {
    scene.tap("BackButton");
    t.frames(1);
    EXPECT_EQ(t.engine().activeSceneName(), "Login");
    // The engine and ScenesManager each keep their own idea of the current scene; after going
    // back, both have to agree.
    EXPECT_EQ(ScenesManager::SM->currScene(), Scenes::Login);
}

TEST_F(RegisterForm, PressingAnyFieldTypesIntoItAndEnterMovesToTheFieldBelow) {
    // Each press ends the editing of the field pressed before; the text must land in the one
    // pressed now, going down the panel and back up.
    const std::vector<std::string> fields = {"InputEmail", "InputName", "InputPassword", "InputPassword2", "InputCompany", "InputPhone"};
    auto pressAndType = [&](const std::string& name, const std::string& text) {
        scene.tap(name);
        engine::InputInjector::text(text);
        t.frames(1);
    };
    // Going down, each field gets its index; going up, each gets a 9 behind it, so InputEmail ends
    // as 09 and InputPhone as 59. A text that landed in a neighbour would break both values.
    for (std::size_t i = 0; i < fields.size(); ++i) pressAndType(fields[i], std::to_string(i));
    // The unsigned index is tested before it is lowered, so the loop runs from 5 to 0 and stops
    // without wrapping round.
    for (std::size_t i = fields.size(); i-- > 0;) pressAndType(fields[i], "9");
    for (std::size_t i = 0; i < fields.size(); ++i)
        EXPECT_EQ(RegisterSceneDriver::field(fields[i]).text(), std::to_string(i) + "9") << fields[i];

    scene.tap("InputName");
    engine::InputInjector::key(engine::Key::Enter);
    t.frames(1);
    engine::InputInjector::text("x");
    t.frames(1);
    EXPECT_TRUE(RegisterSceneDriver::field("InputPassword").isFocused());
    // The x lands behind the 29 from the two passes: a field reached by Enter keeps its text and
    // takes typing at the end.
    EXPECT_EQ(RegisterSceneDriver::field("InputPassword").text(), "29x");
    EXPECT_EQ(RegisterSceneDriver::field("InputName").text(), "19");
}

// Without a mouse: Tab walks the shown panel only (the other waits off the screen), typing fills
// the focused field, Enter in a step's last field sends the step as the button does; on the
// second step, while the button waits for consent, Enter goes on to the switches instead.
TEST_F(RegisterForm, TheKeyboardAloneFillsBothStepsAndEnterInEachLastFieldGoesOn) {
    // Asked again for each panel, because the order holds just the controls that can be reached at
    // that moment.
    auto order = [] {
        std::vector<std::string> names;
        for (engine::Selectable* s : engine::FocusNavigator::order()) names.push_back(s->gameObject().name());
        return names;
    };
    // One frame per key, so that each key is handled before the next one is injected.
    auto key = [&](engine::Key k) {
        engine::InputInjector::key(k);
        t.frames(1);
    };
    auto focused = [] {
        engine::GameObject* o = engine::EventSystem::selectedObject();
        return o ? o->name() : std::string("none");
    };
    const std::vector<std::string> step1 = order();
    EXPECT_EQ(step1, (std::vector<std::string>{"InputEmail", "InputName", "InputPassword", "InputPassword2", "InputCompany",
                                               "InputPhone", "BackButton", "RegisterButton"}));
    const std::vector<std::string> typed = {"jan@example.nl", "Jan de Vries", "Abcdefg1", "Abcdefg1", "De Vries Techniek", "+31612345678"};
    // Tab comes before each text: the first one enters InputEmail from no selection, and the sixth
    // reaches InputPhone, where the last text goes.
    for (const std::string& text : typed) {
        key(engine::Key::Tab);
        engine::InputInjector::text(text);
        t.frames(1);
    }
    EXPECT_EQ(focused(), "InputPhone");
    key(engine::Key::Enter);
    EXPECT_TRUE(RegisterSceneDriver::form()->registering1) << "Enter in the last field sent the first step";
    t.frames(30);
    ASSERT_TRUE(RegisterSceneDriver::form()->isRegistered);
    EXPECT_EQ(order(), (std::vector<std::string>{"InputAddress", "InputPostcode", "InputCountry", "InputCity", "AcceptToggle",
                                                 "AVGToggle", "BackButton"}))
        << "the second step's controls; the send button waits for consent";

    // With nothing selected, Tab starts at the panel's first field again, so four of them reach
    // InputCity, the last field of this step.
    engine::EventSystem::setSelected(nullptr);
    for (int i = 0; i < 4; ++i) key(engine::Key::Tab);
    ASSERT_EQ(focused(), "InputCity");
    key(engine::Key::Enter);
    EXPECT_EQ(focused(), "AcceptToggle") << "no consent yet: the focus goes on";
    // From AcceptToggle one Tab reaches the consent switch, and Space turns it on as a tap would.
    key(engine::Key::Tab);
    key(engine::Key::Space);
    EXPECT_TRUE(RegisterSceneDriver::object("AVGToggle").getComponent<engine::Toggle>()->isOn());
    // Two steps back, over AcceptToggle, to the same field as before: the same Enter now sends,
    // since consent has made the button usable.
    key(engine::Key::BackTab);
    key(engine::Key::BackTab);
    ASSERT_EQ(focused(), "InputCity");
    key(engine::Key::Enter);
    expectMessage("InputAddress", "Invalid address");  // sent: the empty fields are refused
    EXPECT_EQ(t.engine().activeSceneName(), "Register");
}
