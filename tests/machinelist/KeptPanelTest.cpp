/*
 * Drives a single machine panel through keeping, opening and removing a machine's copy, and checks
 * what the user sees at each step. Each test first puts the bundle cache into some state and then
 * calls boot, which starts an engine online or offline and builds the panel from its template.
 * From there the tests press on screen positions, run frames and read back texts, the active scene
 * and the cache. The cache folder and the server belong to the fixture, so copies outlive a reboot
 * within a test but not the test itself.
 */
#include <chrono>
#include <fstream>
#include <thread>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/core/AppConfig.h"
#include "app/machines/KeptBundles.h"
#include "app/machines/KeptMachinesSettings.h"
#include "app/machines/MachineInfoBoxController.h"
#include "app/main/AppComponents.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/input/InputInjector.h"
#include "engine/automation/ModuleSet.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiModule.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestEngine.h"

using engine::BundleCache;
using engine::GameObject;
using MachineList::Machine;

namespace {

const std::filesystem::path kAssets = PV_ASSETS_DIR;
const std::filesystem::path kDemoBundles = PARTSVIEW_DEMO_BUNDLES;

// One machine panel from the real template on the headless platform, online or offline, with
// the reference back end serving the machine's bundle.
class KeptPanelTest : public ::testing::Test {
protected:
    // Components are registered and the asset root set before a scene or template is loaded, since
    // both name components by type. The cache is pointed at a folder of this test, so no copy from
    // another test or from the user's own cache shows up.
    void SetUp() override {
        registerAppComponents();
        engine::Resources::setRoot(kAssets);
        engine::BundleCache::setSharedFolder(cache_.path());
        AppConfig::current().caFile = server.caFile().string();
        std::filesystem::copy_file(kDemoBundles / "General_cratewise.glb", server.bundles() / "demo" / "General_cratewise.glb",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // Needed although the members clean up after themselves: they are destroyed in reverse order
    // of declaration, which would take modules_ before t_, the opposite of what shutDown does.
    void TearDown() override { shutDown(); }

    // May be called several times in one test; it ends the previous run first. A copy placed in
    // the cache beforehand is what the new panel finds.
    void boot(bool offline) {
        shutDown();
        t_ = std::make_unique<testing_support::TestEngine>(testing_support::TestEngineOptions{{}, offline});
        // The three objects beside the canvas carry the app's singletons. Grid is the parent the
        // panel is put under.
        t_->writeScene("Panel", R"({"objects": [
            {"name": "SaveData", "components": [{"type": "SaveData"}]},
            {"name": "GlobalControl", "components": [{"type": "GlobalControl"}]},
            {"name": "ScenesManager", "components": [{"type": "ScenesManager"}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "RectTransform"}], "children": [
              {"name": "Grid", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "sizeDelta": [-96, 216], "anchoredPosition": [0, -200]}]}]}]})");
        t_->writeScene("RuntimeViewer", R"({"objects": []})");
        engine::ModuleSet::Options modules;
        modules.net = true;
        modules.ui = true;
        modules.caFile = server.caFile().string();
        modules_ = std::make_unique<engine::ModuleSet>(t_->engine(), t_->platform(), modules);
        t_->engine().loadScene("Panel");
        t_->frames(1);
        auto tmpl = engine::Resources::loadTemplate("prefabs/MachinePanel");
        ASSERT_TRUE(tmpl);
        panel_ = &GameObject::instantiate(*tmpl, GameObject::find("Grid"));
        // The machine is set before the next frames run, so the panel has it when those frames
        // bring it to the screen.
        panel_->getComponent<MachineInfoBoxController>()->setMachine(machine);
        t_->frames(2);
    }
    void shutDown() {
        // Nothing to do before the first boot, or when a test has already shut down.
        if (!t_) return;
        t_.reset();
        modules_.reset();  // after the engine: scene teardown still reaches the modules
    }
    // The number of frames between down and up makes the difference: 1 is a tap, 60 a long press.
    // The two frames after the release let its effect, such as a scene change, take place.
    void press(GameObject& o, int heldFrames) {
        auto p = engine::UiModule::screenCenterOf(o);
        ASSERT_TRUE(p) << o.name() << " is not on the screen";
        engine::InputInjector::pointerMove(*p);
        engine::InputInjector::pointerDown(*p, 0);
        t_->frames(heldFrames);
        engine::InputInjector::pointerUp(*p, 0);
        t_->frames(2);
    }
    // A missing or inactive child reads "(hidden)", while a visible one without text reads as an
    // empty string, so the two cannot be mixed up in an expectation.
    std::string shown(const char* path) const {
        GameObject* o = panel_->findChild(path);
        return o && o->activeInHierarchy() ? engine::UiModule::displayedText(*o).value_or("") : "(hidden)";
    }
    // A panel that may not be opened has no Button at all, so its presence is the test.
    bool tappable() const { return panel_->getComponent<engine::Button>() != nullptr; }
    std::string sceneNow() const { return t_->engine().activeSceneName(); }
    // Fills the cache directly, without the server. The bytes need not be a real bundle, as the
    // tests that use them load no model.
    void keepBytes(const std::string& bytes) {
        ASSERT_TRUE(KeptBundles::keep(*machine, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), {}));
    }
    std::filesystem::path keptFile() const { return BundleCache::shared().fileFor(KeptBundles::entryName(*machine), 1); }

    testing_support::LogCapture log;
    testing_support::TempFolder cache_;
    testing_support::ServerProcess server;
    // Uses server.origin() in its initialiser, so it has to be declared after server.
    std::shared_ptr<Machine> machine = std::make_shared<Machine>(3, server.origin() + "/bundles/demo/General_cratewise.glb", "Line 3", 2);
    std::unique_ptr<testing_support::TestEngine> t_;
    std::unique_ptr<engine::ModuleSet> modules_;
    // Set by boot and part of that run's scene; it must not be used after shutDown.
    GameObject* panel_ = nullptr;
};

}  // namespace

TEST_F(KeptPanelTest, OfflineThePanelSaysWhetherTheMachineIsOnTheDeviceAndWhetherItsCopyIsWhole) {
    struct Case {
        const char* what;
        bool kept;
        bool damage;
        std::string badge, line;
        bool tappable;
    };
    // The badge and the line exclude each other: the badge belongs to a copy that can be opened,
    // the line says why there is none. 2000 bytes show as 2 KB.
    const Case cases[] = {
        {"not kept", false, false, "(hidden)", "Connect to the internet to open", false},
        {"kept", true, false, "On this device · 2 KB", "(hidden)", true},
        {"kept but damaged", true, true, "(hidden)", "The copy on this device is damaged", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cache folder is shared by the cases, so a copy from the case before would otherwise
        // still be there.
        BundleCache::shared().removeAll();
        if (c.kept) keepBytes(std::string(2000, 'b'));
        if (c.damage) {
            // Opened for reading as well as writing, because writing alone would empty the file.
            // One byte changes from b to X and the length stays 2000.
            std::fstream f(keptFile(), std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(5);
            f.put('X');  // same size: only reading the copy finds it
        }
        boot(true);
        EXPECT_EQ(shown("AvailableOffline/Label"), c.badge);
        EXPECT_EQ(shown("Unavailable"), c.line);
        EXPECT_EQ(tappable(), c.tappable);
        press(*panel_, 1);
        // A tap on a panel that cannot be opened must leave the scene as it is.
        EXPECT_EQ(sceneNow(), c.tappable ? "RuntimeViewer" : "Panel");
    }
}

TEST_F(KeptPanelTest, TheMenuKeepsAndRemovesTheMachineAndALongPressOpensIt) {
    boot(false);
    EXPECT_EQ(shown("AvailableOffline/Label"), "(hidden)");
    EXPECT_EQ(shown("PanelMenu"), "(hidden)");

    // A long press opens the menu, and letting go opens no viewer.
    press(*panel_, 60);
    EXPECT_EQ(sceneNow(), "Panel");
    // Fatal on a mismatch, since the press that follows only makes sense with the menu open.
    ASSERT_EQ(shown("PanelMenu"), "Keep on this device");

    press(*panel_->findChild("PanelMenu"), 1);
    // Ends as soon as the download is done. The limit of 400 rounds, about 2 seconds of sleep plus
    // the frames, turns a stuck download into failed expectations instead of a hanging test.
    for (int i = 0; i < 400 && panel_->getComponent<MachineInfoBoxController>()->keeping(); ++i) {
        t_->frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the download takes real time
    }
    // Taken from the file the server hands out, so the badge is compared with the true size of the
    // download.
    const auto size = std::filesystem::file_size(server.bundles() / "demo" / "General_cratewise.glb");
    EXPECT_EQ(shown("AvailableOffline/Label"), "On this device · " + KeptBundles::sizeText(size));
    EXPECT_EQ(KeptBundles::stateOf(*machine, true), KeptBundles::State::Kept);
    // The etag came with the server's reply and has to be stored with the copy; keepBytes passes
    // no validators.
    EXPECT_FALSE(BundleCache::shared().entry(KeptBundles::entryName(*machine), 1)->validators.etag.empty());

    // The small menu button opens the menu as well; now it removes the copy.
    press(*panel_->findChild("MenuButton"), 1);
    ASSERT_EQ(shown("PanelMenu"), "Remove from this device");
    press(*panel_->findChild("PanelMenu"), 1);
    EXPECT_EQ(shown("AvailableOffline/Label"), "(hidden)");
    EXPECT_EQ(KeptBundles::stateOf(*machine, true), KeptBundles::State::NotKept);
    EXPECT_EQ(shown("PanelMenu"), "(hidden)");
}

TEST_F(KeptPanelTest, OnlineADamagedCopyIsDroppedSoThatOpeningDownloadsItAgain) {
    keepBytes(std::string(2000, 'b'));
    // Half of the 2000 bytes are cut off before the start, so the panel meets the damage when it
    // first looks.
    std::filesystem::resize_file(keptFile(), 1000);
    boot(false);
    // Offline a damaged copy closes the panel; online it is dropped and the panel stays open to
    // taps, because the bundle can be fetched again.
    EXPECT_EQ(KeptBundles::stateOf(*machine, true), KeptBundles::State::NotKept);
    EXPECT_EQ(shown("AvailableOffline/Label"), "(hidden)");
    EXPECT_TRUE(tappable());
    EXPECT_TRUE(log.contains("on this device is damaged; it is removed"));
}

TEST_F(KeptPanelTest, SettingsShowTheSpaceKeptMachinesUseAndRemoveAllDropsThem) {
    keepBytes(std::string(3000, 'a'));
    // A second entry under another name, stored past KeptBundles, so the total has to come from
    // the whole cache: 3000 and 2000 bytes make the 5 KB below.
    BundleCache::shared().store("General_other.glb", 1, std::vector<unsigned char>(2000, 'c'));
    boot(true);
    GameObject& row = GameObject::instantiate(*engine::Resources::loadTemplate("prefabs/UI/Card"), GameObject::find("Canvas"));
    // Builds the settings row by hand. The component shows its text in the child named Space, so
    // the children get their names before it is added.
    for (const char* name : {"Space", "RemoveAll"}) {
        GameObject& child = GameObject::instantiate(*engine::Resources::loadTemplate("prefabs/UI/Title"), &row);
        child.setName(name);
    }
    auto& settings = row.addComponent<KeptMachinesSettings>();
    t_->frames(1);
    EXPECT_EQ(engine::UiModule::displayedText(*row.findChild("Space")), "2 machines use 5 KB of 2.0 GB");
    // Called directly instead of through a press, and no frame runs afterwards: the text has to
    // change within the call.
    settings.RemoveAll();
    EXPECT_EQ(engine::UiModule::displayedText(*row.findChild("Space")), "No machines are kept on this device");
    EXPECT_EQ(BundleCache::shared().usedBytes(), 0u);
}
