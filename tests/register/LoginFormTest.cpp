// The sign-in form through the real scene's widgets on the headless platform, without a stored
// sign-in (so the scene shows the form and calls no back end).
#include "engine/input/InputInjector.h"
#include "engine/ui/InputField.h"
#include "tests/app/AppTestBase.h"
#include "tests/register/RegisterSceneDriver.h"

namespace {

class LoginForm : public AppTest {
protected:
    LoginForm() : AppTest(RegisterSceneDriver::scenesFolder()), scene(t) {}
    void SetUp() override {
        t.engine().loadScene("Login");
        t.frames(2);
    }
    void pressAndType(const std::string& name, const std::string& text) {
        scene.tap(name);
        engine::InputInjector::text(text);
        t.frames(1);
    }
    static engine::InputField& field(const std::string& name) { return RegisterSceneDriver::field(name); }

    RegisterSceneDriver scene;
};

}  // namespace

TEST_F(LoginForm, ThePressedFieldKeepsTheFocusAndEnterMovesFromTheAddressToThePassword) {
    // The field moved to by Enter takes over after a short wait: typing then must not land
    // elsewhere once another field has been pressed.
    pressAndType("InputPassword", "pw");
    pressAndType("InputEmail", "a");
    t.frames(30);  // longer than the wait of the move to the next field
    engine::InputInjector::text("b");
    t.frames(1);
    EXPECT_EQ(field("InputEmail").text(), "ab");
    EXPECT_EQ(field("InputPassword").text(), "pw");

    pressAndType("InputPassword", "1");
    EXPECT_EQ(field("InputPassword").text(), "pw1");

    scene.tap("InputEmail");
    engine::InputInjector::key(engine::Key::Enter);
    t.frames(30);
    engine::InputInjector::text("2");
    t.frames(1);
    EXPECT_TRUE(field("InputPassword").isFocused());
    EXPECT_EQ(field("InputPassword").text(), "pw12");
    EXPECT_EQ(field("InputEmail").text(), "ab");

    // Enter, then at once a press on the field itself: the pending move does not take it away.
    scene.tap("InputEmail");
    engine::InputInjector::key(engine::Key::Enter);
    t.frames(1);
    pressAndType("InputEmail", "c");
    t.frames(30);
    engine::InputInjector::text("d");
    t.frames(1);
    EXPECT_EQ(field("InputEmail").text(), "abcd");
    EXPECT_EQ(field("InputPassword").text(), "pw12");
}
