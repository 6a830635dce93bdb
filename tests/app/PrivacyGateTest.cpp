// The privacy statement scene as the user meets it: the real scene, pressed where it shows.
#include <filesystem>

#include "app/core/PrivacyStatementController.h"
#include "app/core/SaveData.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/input/InputInjector.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "tests/app/AppTestBase.h"
#include "engine/ui/Messages.h"

namespace {

const std::filesystem::path kAssets = PARTSVIEW_SOURCE_DIR "/assets";

// Opens the shipped gate scene with no acceptance remembered. An acceptance can hold for the run
// outside the scene, so forgetRun() is called on both sides of a test; without it an earlier
// test's acceptance would let the next one straight through to Login.
class PrivacyGate : public AppTest {
protected:
    PrivacyGate() : AppTest(kAssets / "scenes") {
        engine::Resources::setRoot(kAssets);
        PrivacyStatementController::forgetRun();
    }
    ~PrivacyGate() override { PrivacyStatementController::forgetRun(); }
    void open() {
        t.engine().loadScene("PrivacyStatement");
        t.frames(2);
    }
    // The frame between press and release lets the button see both, and the two after it leave
    // time for a scene change to take effect. The named object must exist in the open scene.
    void tap(const std::string& name) {
        auto p = engine::UiModule::screenCenterOf(*engine::GameObject::find(name));
        ASSERT_TRUE(p) << name;
        engine::InputInjector::pointerDown(*p);
        t.frames(1);
        engine::InputInjector::pointerUp(*p);
        t.frames(2);
    }
    static bool continueEnabled() {
        return engine::GameObject::find("AcceptButton")->getComponent<engine::Button>()->isInteractable();
    }
    std::string scene() { return t.engine().activeSceneName(); }
};

}  // namespace

// The first tap on the disabled button must leave the scene as it is. Only after the switch is on
// does the same tap lead on, and the file then holds the word "True", which later starts look for.
TEST_F(PrivacyGate, ContinueIsDisabledUntilTheSwitchIsOnThenLeadsToSignIn) {
    open();
    EXPECT_FALSE(continueEnabled());
    tap("AcceptButton");
    EXPECT_EQ(scene(), "PrivacyStatement");
    tap("AcceptToggle");
    EXPECT_TRUE(continueEnabled());
    tap("AcceptButton");
    EXPECT_EQ(scene(), "Login");
    EXPECT_EQ(SaveData::SD->read("privacyStatement.txt", false), std::optional<std::string>("True"));
}

TEST_F(PrivacyGate, AnAcceptanceThatCannotBeStoredHoldsForTheRunAndIsSaidOnce) {
    // A folder in the file's place: every write of it fails, as on read-only storage.
    std::filesystem::create_directories(t.dataFolder() / "privacyStatement.txt");
    // The folder is put there before the scene opens, so the store meets it from the first read
    // on.
    open();
    tap("AcceptToggle");
    tap("AcceptButton");
    ASSERT_EQ(scene(), "Login");
    EXPECT_EQ(engine::GameObject::find("MessageLabel")->getComponent<engine::Text>()->text,
              engine::Messages::shared().text(PrivacyStatementController::kReadOnlyNotice));
    // Back at the gate in the same run: not asked again, and not said again.
    t.engine().loadScene("PrivacyStatement");
    // Nothing is tapped here: the gate has to pass on to Login by itself within these frames. The
    // label is then looked up afresh, because it belongs to the newly opened Login scene.
    t.frames(3);
    EXPECT_EQ(scene(), "Login");
    EXPECT_NE(engine::GameObject::find("MessageLabel")->getComponent<engine::Text>()->text,
              engine::Messages::shared().text(PrivacyStatementController::kReadOnlyNotice));
}
