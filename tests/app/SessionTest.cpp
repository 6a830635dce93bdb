// What the user has in hand outlives the system's kill of the paused app, and only that.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "app/basket/BasketManager.h"
#include "app/core/GlobalControl.h"
#include "app/machines/Machine.h"
#include "app/main/AppComponents.h"
#include "app/main/SessionKeeper.h"
#include "engine/core/GameObject.h"
#include "engine/ui/InputField.h"
#include "engine/automation/ModuleSet.h"
#include "engine/ui/UiModule.h"
#include "tests/support/TestEngine.h"

namespace {

// One run of the app on a data folder, with the session keeper as the program has it.
struct AppRunOnFolder {
    // The order matters. Components are registered before a scene names them, and the kept file is
    // in the data folder before restore() looks for it. restore() in turn runs before the scene is
    // loaded, so at that moment there is no basket or input field yet; what was kept reaches them
    // once the scene is up. Without keptFrom the run starts with nothing kept.
    explicit AppRunOnFolder(const std::filesystem::path& keptFrom = {}) {
        registerAppComponents();
        engine::ModuleSet::Options o;
        o.ui = true;
        modules = std::make_unique<engine::ModuleSet>(t.engine(), t.platform(), o);
        // The session keeper is the app's own module; the app adds it after the engine's.
        session = std::make_unique<SessionKeeper>(t.dataFolder());
        t.engine().addModule(*session);
        if (!keptFrom.empty()) std::filesystem::copy_file(keptFrom, t.dataFolder() / SessionKeeper::kFileName);
        session->restore();
        t.writeScene("Form", R"({"objects": [
          {"name": "SaveData", "components": [{"type": "SaveData"}]},
          {"name": "GlobalControl", "components": [{"type": "GlobalControl"}]},
          {"name": "BasketManager", "components": [{"type": "BasketManager"}]},
          {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
          {"name": "Bolt M8"}, {"name": "Chain guard"},
          {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
            {"name": "Street", "components": [{"type": "RectTransform"}, {"type": "InputField"}]},
            {"name": "Password", "components": [{"type": "RectTransform"}, {"type": "InputField", "contentType": "Password"}]}]}]})");
        t.engine().loadScene("Form");
        t.frames(2);
    }
    // The engine does not own the session keeper, and session, as the last member, is destroyed
    // first. Taking it out here keeps the engine from reaching a destroyed module during its own
    // teardown.
    ~AppRunOnFolder() {
        t.engine().removeModule(*session);
    }
    // Finds the field in the scene open now; the name must be there and carry an InputField.
    engine::InputField& field(const char* name) { return *engine::GameObject::find(name)->getComponent<engine::InputField>(); }

    // Members are destroyed in reverse order, so this one has to stay above t. It is filled in the
    // constructor's body because it needs the engine that t holds.
    std::unique_ptr<engine::ModuleSet> modules;  // outlives the engine: scene teardown reaches it
    testing_support::LogCapture log;
    testing_support::TestEngine t;
    std::unique_ptr<SessionKeeper> session;
};

}  // namespace

// Two runs on two data folders stand for the app before and after the kill. Only the session file
// passes from one to the other, so all that the second run shows must have come out of that file.
TEST(Session, APauseKeepsBasketFieldsAndMachineForTheStartAfterAKill) {
    testing_support::TempFolder keep;
    const auto kept = keep.path() / SessionKeeper::kFileName;
    {
        AppRunOnFolder first;
        MachineList::Machine machine(7, "cratewise.glb", "Cratewise", 2);
        GlobalControl::GC->setSelectedMachine(std::make_shared<MachineList::Machine>(machine));
        // Adding the same part again raises the amount of its line: three calls give two lines,
        // "Bolt M8" with 2 and "Chain guard" with 1.
        BasketManager::BM->AddToBasket(engine::GameObject::find("Bolt M8"), &machine);
        BasketManager::BM->AddToBasket(engine::GameObject::find("Bolt M8"), &machine);
        BasketManager::BM->AddToBasket(engine::GameObject::find("Chain guard"), &machine);
        first.field("Street").setText("Main Street 1");
        first.field("Password").setText("secret-pass");
        first.t.platform().simulateLifecycleEvent(engine::LifecycleEvent::Pause);
        first.t.frames(1);
        ASSERT_TRUE(std::filesystem::exists(first.t.dataFolder() / SessionKeeper::kFileName)) << "nothing kept on pause";
        std::ifstream in(first.t.dataFolder() / SessionKeeper::kFileName);
        // The whole file is searched as plain text, so the password would be found under whatever
        // key it was written.
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text.find("secret-pass"), std::string::npos) << "a password is never kept";
        // The copy goes to a folder that outlives this block, as the first run and its engine end
        // with it.
        std::filesystem::copy_file(first.t.dataFolder() / SessionKeeper::kFileName, kept);
        // The system kills the paused app here: no clean end follows.
    }

    AppRunOnFolder again(kept);
    ASSERT_NE(BasketManager::BM, nullptr);
    const auto& lines = BasketManager::BM->Items;
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]->itemName(), "Bolt M8");
    EXPECT_EQ(lines[0]->amount(), 2);
    EXPECT_EQ(lines[0]->machineName(), "Cratewise");
    EXPECT_EQ(lines[1]->itemName(), "Chain guard");
    EXPECT_EQ(lines[1]->amount(), 1);
    EXPECT_EQ(again.field("Street").text(), "Main Street 1");
    // The field is there but empty: the password has to be typed again, while the street comes
    // back.
    EXPECT_EQ(again.field("Password").text(), "");
    ASSERT_NE(GlobalControl::GC->selectedMachine(), nullptr);
    EXPECT_EQ(GlobalControl::GC->selectedMachine()->Name(), "Cratewise");

    // The user quits this time: the next start begins with an empty basket.
    again.session->quit();
    // A session is for a pause that ends in a kill. Leaving on purpose removes the file, so
    // nothing is left to restore.
    EXPECT_FALSE(std::filesystem::exists(again.t.dataFolder() / SessionKeeper::kFileName));
}

// The pause writes the file because a kill may follow. Once the app resumes, that state is in
// memory again, and a file left behind would bring it back at some later start.
TEST(Session, AResumeInTheSameRunLeavesNothingForALaterStart) {
    AppRunOnFolder run;
    run.field("Street").setText("Main Street 1");
    run.t.platform().simulateLifecycleEvent(engine::LifecycleEvent::Pause);
    run.t.frames(1);
    run.t.platform().simulateLifecycleEvent(engine::LifecycleEvent::Resume);
    run.t.frames(1);
    EXPECT_FALSE(std::filesystem::exists(run.t.dataFolder() / SessionKeeper::kFileName));
}

TEST(Session, ADamagedSessionFileIsDroppedWithAWord) {
    testing_support::TempFolder keep;
    const auto kept = keep.path() / SessionKeeper::kFileName;
    // The JSON breaks off inside a word, as after a write that was cut short. The run must still
    // start, with an empty basket and a line in the log.
    std::ofstream(kept) << "{\"basket\": [tru";
    AppRunOnFolder run(kept);
    EXPECT_TRUE(run.log.contains("[Session] The kept session could not be read"));
    EXPECT_TRUE(BasketManager::BM->Items.empty());
}

// A kept amount comes back at once and within the line's limits, whatever the file holds: a
// damaged file with 2^31 must not keep the start busy counting up to it.
TEST(Session, AKeptAmountIsRestoredAtOnceWithinItsLimits) {
    // Amounts are held between 1 and 2147483647, the largest 32-bit value. "0" and "-5" come back
    // as 1, and "99999999999", too large for 32 bits, becomes the maximum and does not wrap round.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"3", 3}, {"0", 1}, {"-5", 1}, {"2147483647", 2147483647}, {"99999999999", 2147483647}};
    for (const auto& [kept, expected] : cases) {
        SCOPED_TRACE(kept);
        testing_support::TempFolder keep;
        const auto file = keep.path() / SessionKeeper::kFileName;
        // The amount is written without quotes, so the reader meets it as a JSON number, including
        // the one that does not fit in 32 bits.
        std::ofstream(file) << R"({"basket": [{"part": "Bolt M8", "text": "Bolt M8", "machine": "Cratewise", "amount": )" << kept
                            << "}]}";
        AppRunOnFolder run(file);
        ASSERT_EQ(BasketManager::BM->Items.size(), 1u);
        EXPECT_EQ(BasketManager::BM->Items[0]->amount(), expected);
        // One more step shows that the restored line works as usual: 3 becomes 4, and a line at
        // 2147483647 stays there, where adding one would overflow.
        BasketManager::BM->Items[0]->plus();
        EXPECT_EQ(BasketManager::BM->Items[0]->amount(), expected == 2147483647 ? expected : expected + 1);
    }
}
