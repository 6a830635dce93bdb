#include <fstream>
#include <sys/stat.h>
#include <vector>

#include "app/core/GlobalControl.h"
#include "app/core/MenuController.h"
#include "app/core/SaveData.h"
#include "app/core/ScenesManager.h"
#include "engine/core/GameObject.h"
#include "engine/input/InputInjector.h"
#include "engine/platform/PrivateFolder.h"
#include "engine/platform/FloatSettings.h"
#include "engine/platform/SecretStore.h"
#include "tests/app/AppTestBase.h"

using engine::GameObject;

namespace {

std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CoreFlow : public AppTest {
protected:
    void SetUp() override {
        for (const char* scene : {"PrivacyStatement", "Login", "Register", "Menu", "MachineList", "RuntimeViewer", "basket", "Settings",
                                  "Help", "RequestPrice"})
            writeSceneWith(scene, R"({"name": "noInternetImage"}, {"name": "versionCanvas"},
                                     {"name": "Menu", "components": [{"type": "MenuController"}]})");
        t.engine().loadScene("PrivacyStatement");
        t.frames(1);
    }
    void go(Scenes s) {
        ScenesManager::SM->changeToScene(s);
        t.frames(1);
    }
    ScenesManager& sm() { return *ScenesManager::SM; }
};

}  // namespace

TEST_F(CoreFlow, TheStoreWritesAStampedValueLineAndReadsItBack) {
    SaveData& sd = *SaveData::SD;
    const auto folder = t.dataFolder();
    struct Case {
        const char* file;
        std::optional<std::string> value;
        std::optional<std::string> readBack;
    };
    const Case cases[] = {
        {"one.txt", "hello", "hello"},
        {"null.txt", std::nullopt, ""},             // a null value writes an empty line: the empty string
        {"two.txt", "first\nsecond", "first"},     // only the first line can be read back
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(sd.save(c.file, c.value));
        EXPECT_EQ(sd.read(c.file, false), c.readBack) << c.file;
        auto stamp = sd.read(c.file, true);
        ASSERT_TRUE(stamp);
        // dd/MM/yyyy HH:mm:ss
        EXPECT_EQ(stamp->size(), 19u);
        EXPECT_EQ((*stamp)[2], '/');
        EXPECT_EQ((*stamp)[5], '/');
        EXPECT_EQ((*stamp)[13], ':');
    }
    EXPECT_EQ(fileText(folder / "one.txt").substr(19), "\nhello\n");

    std::ofstream(folder / "stamp-only.txt") << "18/12/2026 09:05:07\n";
    EXPECT_EQ(sd.read("stamp-only.txt", false), std::nullopt);

    EXPECT_EQ(sd.read("missing.txt", false), std::nullopt);
    EXPECT_TRUE(log.contains("[SaveData:read] Failed to read: File doesn't exist."));
    EXPECT_TRUE(log.contains("[SaveData:read] Path: " + (folder / "missing.txt").string()));
    std::size_t before = log.lines().size();
    EXPECT_TRUE(sd.delete_("missing.txt"));
    EXPECT_EQ(log.lines().size(), before);

    sd.save("again.txt", "1");
    sd.save("again.txt", "2");
    EXPECT_EQ(sd.read("again.txt", false), "2");

    std::filesystem::remove_all(folder);
    EXPECT_TRUE(sd.save("back.txt", "x"));  // the folder is made again
    EXPECT_EQ(sd.read("back.txt", false), "x");
    // No temporary file is left beside the value.
    std::size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(folder)) files += e.path().filename().string().find(".tmp") == std::string::npos ? 1 : 100;
    EXPECT_EQ(files, 1u);
}

TEST_F(CoreFlow, TheDataFolderIsUserOnlyAlsoWhenItIsMadeAgainDuringARun) {
    namespace fs = std::filesystem;
    const auto folder = t.dataFolder();
    auto mode = [](const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; };
    // The test made the folder, so its mode is left as it is; removed while the app runs, each
    // writer makes it again, user-only.
    fs::remove_all(folder);
    ASSERT_TRUE(SaveData::SD->save("email.txt", "a@b.c"));
    EXPECT_EQ(mode(folder), fs::perms::owner_all);
    fs::remove_all(folder);
    t.platform().settings().setFloat("zoomSlider", 0.5f);
    ASSERT_TRUE(fs::exists(folder / "settings.json"));
    EXPECT_EQ(mode(folder), fs::perms::owner_all);
    // Missing parents get the usual mode; only the folder itself is closed.
    fs::remove_all(folder);
    const fs::path nested = folder / "outer" / "data";
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(engine::PrivateFolder::create(nested));
    ::umask(mask);
    EXPECT_EQ(mode(nested), fs::perms::owner_all);
    EXPECT_EQ(mode(folder / "outer"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
}

TEST_F(CoreFlow, CredentialFilesHoldNoPlainValueButReadBackPlain) {
    SaveData& sd = *SaveData::SD;
    ASSERT_TRUE(sd.save("token.txt", "refresh-abc123"));
    ASSERT_TRUE(sd.save("bearer.txt", "access-xyz789"));
    EXPECT_EQ(fileText(t.dataFolder() / "token.txt").find("refresh-abc123"), std::string::npos);
    EXPECT_EQ(fileText(t.dataFolder() / "bearer.txt").find("access-xyz789"), std::string::npos);
    EXPECT_EQ(sd.read("token.txt", false), "refresh-abc123");
    EXPECT_EQ(GlobalControl::getToken(), "refresh-abc123");
    // A null value reads back as the empty string here too.
    ASSERT_TRUE(sd.save("bearer.txt", std::nullopt));
    EXPECT_EQ(sd.read("bearer.txt", false), "");
    // A value that cannot be decrypted (damaged, or written in the clear) reads as none, with a line.
    std::ofstream(t.dataFolder() / "bearer.txt") << "01/01/2026 00:00:00\nplain-token\n";
    EXPECT_EQ(sd.read("bearer.txt", false), std::nullopt);
    EXPECT_TRUE(log.contains("Could not decrypt bearer.txt"));
}

// Something other than a plain file where a data file belongs (a FIFO, which would block the
// app for ever when opened; a folder) is refused at once with a line, and the app goes on; an
// empty key file is replaced by a new key instead of reaching libsodium as a null buffer.
TEST_F(CoreFlow, AFifoOrAFolderInPlaceOfADataFileIsRefusedAtOnce) {
    SaveData& sd = *SaveData::SD;
    const auto folder = t.dataFolder();
    ASSERT_EQ(::mkfifo((folder / "machines.txt").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder / "settings-fifo.json").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "email.txt");
    EXPECT_EQ(sd.read("machines.txt", false), std::nullopt);
    EXPECT_EQ(sd.read("email.txt", false), std::nullopt);
    EXPECT_TRUE(log.contains("machines.txt is not read: it is not a regular file"));
    engine::FloatSettings settings(folder / "settings-fifo.json");
    EXPECT_FALSE(settings.hasKey("speed"));
    // A write replaces the FIFO with a plain file, which then reads back.
    ASSERT_TRUE(sd.save("machines.txt", "1~A~p%"));
    EXPECT_EQ(sd.read("machines.txt", false), "1~A~p%");

    for (const char* keyText : {"", "\n", "not base64 at all"}) {
        SCOPED_TRACE(keyText);
        std::ofstream(folder / "empty-key") << keyText;
        engine::SecretStore store(folder / "empty-key", false);
        const std::string sealed = store.protect("refresh-abc123");
        EXPECT_FALSE(sealed.empty());
        EXPECT_EQ(store.unprotect(sealed), "refresh-abc123");
    }
    ASSERT_EQ(::mkfifo((folder / "fifo-key").c_str(), 0600), 0);
    engine::SecretStore fromFifo(folder / "fifo-key", false);
    EXPECT_EQ(fromFifo.unprotect(fromFifo.protect("x")), "x");
}

TEST_F(CoreFlow, SingletonsSurviveSceneChangesAndLaterCopiesRemoveThemselves) {
    SaveData* sd = SaveData::SD;
    GlobalControl* gc = GlobalControl::GC;
    ScenesManager* sm = ScenesManager::SM;
    EXPECT_EQ(SaveData::SD->read("zoomSpeed.txt", false), "0.5");
    EXPECT_EQ(SaveData::SD->read("rotateSpeed.txt", false), "75");
    SaveData::SD->save("zoomSpeed.txt", "0.9");
    go(Scenes::Login);
    EXPECT_EQ(SaveData::SD, sd);
    EXPECT_EQ(GlobalControl::GC, gc);
    EXPECT_EQ(ScenesManager::SM, sm);
    EXPECT_EQ(SaveData::SD->read("zoomSpeed.txt", false), "0.9");     // defaults only when missing
    // The first three singletons and the new scene's own three objects; its copies are gone.
    EXPECT_EQ(t.engine().scene().roots().size(), 6u);
}

TEST_F(CoreFlow, TheNoInternetImageFollowsConnectivityAtSceneLoad) {
    // This machine has a network; the offline case is the platform's --offline switch.
    bool online = GlobalControl::hasInternetConnection();
    go(Scenes::Login);
    EXPECT_EQ(GameObject::find("noInternetImage") != nullptr, !online);
}

TEST_F(CoreFlow, TheNoInternetImageFollowsConnectivityWhileTheSceneIsShown) {
    go(Scenes::Login);
    ASSERT_EQ(GameObject::find("noInternetImage"), nullptr) << "the headless network is reachable";
    // The network goes and comes back while the scene stays: the strip follows within the interval.
    const int interval = static_cast<int>(GlobalControl::kReachabilityInterval * 60.0) + 2;
    t.platform().setOffline(true);
    t.frames(interval);
    EXPECT_NE(GameObject::find("noInternetImage"), nullptr);
    t.platform().setOffline(false);
    t.frames(interval);
    EXPECT_EQ(GameObject::find("noInternetImage"), nullptr);
}

TEST_F(CoreFlow, BackGoesOneStepOrToTheParentAndNeverReloadsTheSceneShown) {
    using S = Scenes;
    struct Case {
        const char* what;
        std::vector<Scenes> path;   // changes made from the privacy statement
        std::vector<Scenes> backs;  // where each following back leads
    };
    const Case cases[] = {
        // The menu has no parent: a second back there changes nothing.
        {"one step back, then nowhere", {S::Menu, S::MachineList}, {S::Menu, S::Menu}},
        {"viewer, back, back: the menu", {S::Menu, S::MachineList, S::RuntimeViewer}, {S::MachineList, S::Menu}},
        {"settings", {S::Menu, S::Settings}, {S::Menu}},
        {"registration with the sign-in before it", {S::Login, S::Register}, {S::Login, S::Login}},
        {"price request from the basket", {S::Menu, S::basket, S::RequestPrice}, {S::basket, S::Menu}},
        {"a fresh registration without a previous scene", {S::Register, S::Register}, {S::Login}},
        {"after reloading the same scene: its parent", {S::Help, S::Help}, {S::Menu}},
        {"price request after a reload", {S::RequestPrice, S::RequestPrice}, {S::basket, S::Menu}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (Scenes s : c.path) go(s);
        for (Scenes expected : c.backs) {
            sm().goPrevScene();
            t.frames(1);
            EXPECT_EQ(sm().currScene(), expected);
            EXPECT_EQ(t.engine().activeSceneName(), sceneName(expected));
        }
    }
    // Where no way back exists (the menu reloaded), nothing happens.
    go(S::Menu);
    go(S::Menu);
    sm().goPrevScene();
    t.frames(1);
    EXPECT_EQ(sm().currScene(), S::Menu);
    EXPECT_EQ(log.lines().back().find("Changing to scene"), std::string::npos);
}

TEST_F(CoreFlow, TheDeviceBackKeyWorksAtEveryPress) {
    go(Scenes::Menu);
    go(Scenes::MachineList);
    go(Scenes::RuntimeViewer);
    for (Scenes expected : {Scenes::MachineList, Scenes::Menu}) {
        engine::InputInjector::back();
        t.frames(2);
        EXPECT_EQ(sm().currScene(), expected);
    }
    EXPECT_EQ(log.count("[ScenesManager] Escape button has been pressed."), 2u);
    EXPECT_FALSE(t.platform().quitRequested());
    go(Scenes::Settings);
    engine::InputInjector::back();
    t.frames(2);
    EXPECT_EQ(sm().currScene(), Scenes::Menu);
    engine::InputInjector::back();  // in the menu: quits
    t.frames(1);
    EXPECT_TRUE(t.platform().quitRequested());
    EXPECT_TRUE(log.contains("[ScenesManager] Scene was 'Menu' quitting app."));
}

TEST(CoreFlowQuit, TheDeviceBackKeyInTheMenuQuits) {
    registerAppComponents();
    testing_support::LogCapture log;
    testing_support::TestEngine t;
    t.writeScene("Menu", R"({"objects": [{"name": "SaveData", "components": [{"type": "SaveData"}]},
        {"name": "GlobalControl", "components": [{"type": "GlobalControl"}]},
        {"name": "ScenesManager", "components": [{"type": "ScenesManager"}]}]})");
    t.engine().loadScene("Menu");
    t.frames(1);
    ScenesManager::SM->changeToScene(Scenes::Menu);
    t.frames(1);
    engine::InputInjector::back();
    t.frames(1);
    EXPECT_TRUE(log.contains("[ScenesManager] Scene was 'Menu' quitting app."));
    EXPECT_TRUE(t.platform().quitRequested());
}

TEST_F(CoreFlow, OrientationFollowsTheSceneAndTheVersionPanelIsHidden) {
    const std::pair<Scenes, engine::Orientation> cases[] = {
        {Scenes::Menu, engine::Orientation::Portrait},
        {Scenes::RuntimeViewer, engine::Orientation::Landscape},
        {Scenes::basket, engine::Orientation::Portrait},
    };
    for (auto [scene, orientation] : cases) {
        go(scene);
        EXPECT_EQ(t.platform().orientation(), orientation) << sceneName(scene);
        EXPECT_EQ(GameObject::find("versionCanvas"), nullptr);
    }
    EXPECT_TRUE(log.contains("[ScenesManager]  Current scene: RuntimeViewerCurrent orientation: Landscape"));
    EXPECT_TRUE(log.contains("[ScenesManager] Changing to scene: basket"));
}

TEST_F(CoreFlow, ATabletAndADesktopWindowKeepTheirOrientationAndTheLogNamesIt) {
    struct Case {
        const char* what;
        glm::ivec2 portrait;  // the screen's size as in portrait
        float dpi;
        bool window;
        engine::Orientation held;
    };
    const Case cases[] = {
        {"tablet held upright", {1600, 2560}, 320.0f, false, engine::Orientation::Portrait},
        {"tablet held sideways", {1600, 2560}, 320.0f, false, engine::Orientation::Landscape},
        {"desktop window, tall", {540, 960}, 0.0f, true, engine::Orientation::Portrait},
    };
    for (const Case& c : cases) {
        t.platform().setScreenSize(c.portrait);
        t.platform().setDensity(c.dpi);
        t.platform().setDesktopWindow(false);
        t.platform().setOrientation(c.held);  // as the user holds or sized it
        t.platform().setDesktopWindow(c.window);
        const glm::ivec2 size = t.platform().screenSize();
        for (Scenes scene : {Scenes::RuntimeViewer, Scenes::Menu}) {
            log.clear();
            go(scene);
            EXPECT_EQ(t.platform().screenSize(), size) << c.what << ", " << sceneName(scene);
            const char* name = c.held == engine::Orientation::Landscape ? "Landscape" : "Portrait";
            EXPECT_TRUE(log.contains("[ScenesManager]  Current scene: " + sceneName(scene) + "Current orientation: " + name)) << c.what;
        }
    }
}

TEST_F(CoreFlow, MenuButtonsChangeSceneByExactName) {
    SaveData::SD->save("dealer_phone_number.txt", "31612345678");
    const std::pair<const char*, const char*> cases[] = {
        {"Machine", "MachineList"}, {"Basket", "basket"}, {"Settings", "Settings"},
        {"Help", "Help"},           {"machine", "Menu"},  {"Support", "Menu"},
    };
    for (auto [button, scene] : cases) {
        go(Scenes::Menu);
        t.frames(1);  // the menu controller reads the dealer's number when it starts
        GameObject::find("Menu")->getComponent<MenuController>()->buttonClick(button);
        t.frames(1);
        EXPECT_EQ(t.engine().activeSceneName(), scene) << button;
    }
    EXPECT_TRUE(log.contains("[Platform] Open address: tel:+31612345678"));
    SaveData::SD->delete_("dealer_phone_number.txt");
    go(Scenes::Menu);
    t.frames(1);
    GameObject::find("Menu")->getComponent<MenuController>()->buttonClick("Support");
    EXPECT_EQ(log.lines().back().find("Changing to scene: Menu") != std::string::npos, true);
    EXPECT_TRUE(log.contains("[Platform] Open address: tel:+"));
}

// A stored setting past float's range (1e300, undefined as a float) is left out; the others stay.
TEST_F(CoreFlow, ASettingPastTheRangeOfAFloatIsLeftOut) {
    std::ofstream(t.dataFolder() / "range-settings.json") << R"({"speed": 1e300, "zoom": 0.5, "tilt": -1e39})";
    engine::FloatSettings settings(t.dataFolder() / "range-settings.json");
    EXPECT_FALSE(settings.hasKey("speed"));
    EXPECT_FALSE(settings.hasKey("tilt"));
    EXPECT_EQ(settings.getFloat("zoom", 0.0f), 0.5f);
}
