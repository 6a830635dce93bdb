#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/backend/APIController.h"
#include "app/core/AppConfig.h"
#include "app/core/GlobalControl.h"
#include "app/core/SaveData.h"
#include "app/core/ScenesManager.h"
#include "app/main/AppComponents.h"
#include "app/machines/MachineListController.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/input/InputInjector.h"
#include "engine/automation/ModuleSet.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "tests/support/AppBackendEnvironment.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestEngine.h"

using engine::GameObject;
using testing_support::ServerProcess;

namespace {

const std::filesystem::path kAssets = PV_TEST_ASSETS_DIR;

// One back end for the whole program: the app reads its address once, at first use.

[[maybe_unused]] ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new testing_support::AppBackendEnvironment);
testing_support::ServerProcess& backend() { return testing_support::AppBackendEnvironment::server(); }

std::string fileText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Panel {
    std::string name;
    bool tappable;
    bool badge;
    bool secondary;  // the card wears "colors/secondary" (the second, fourth...: the first looks plain, never pressed)
};

// The app's real scenes and assets on the headless platform, with the UI and network modules
// running as in the program. The menu is the list's way back; where this branch has no menu
// scene yet, a scene with the singletons alone stands in for it.
class MachineListTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const auto& e : std::filesystem::directory_iterator(kAssets / "scenes"))
            std::filesystem::copy_file(e.path(), scenes_.path() / e.path().filename());
        if (!std::filesystem::exists(scenes_.path() / "Menu.json"))
            std::ofstream(scenes_.path() / "Menu.json") << R"({"objects": [
                {"name": "SaveData", "components": [{"type": "SaveData"}]},
                {"name": "GlobalControl", "components": [{"type": "GlobalControl"}]},
                {"name": "ScenesManager", "components": [{"type": "ScenesManager"}]}]})";
        engine::BundleCache::setSharedFolder(cache_.path());
    }
    void TearDown() override { shutDown(); }

    // A fresh run of the app in the menu.
    void boot(bool offline) {
        shutDown();
        registerAppComponents();
        engine::Resources::setRoot(kAssets);
        t_ = std::make_unique<testing_support::TestEngine>(testing_support::TestEngineOptions{scenes_.path(), offline});
        engine::ModuleSet::Options modules;
        modules.net = true;
        modules.ui = true;
        modules.caFile = AppConfig::current().caFile;
        modules_ = std::make_unique<engine::ModuleSet>(t_->engine(), t_->platform(), modules);
        t_->engine().loadScene("Menu");
        t_->frames(1);
        go(Scenes::Menu);
    }
    void bootOnline() {
        boot(false);
        ASSERT_TRUE(GlobalControl::hasInternetConnection()) << "the headless platform reports the network reachable unless it is made offline";
    }
    void shutDown() {
        if (!t_) return;
        t_.reset();
        modules_.reset();  // after the engine: scene teardown still reaches the modules
    }
    void go(Scenes scene) {
        ScenesManager::SM->changeToScene(scene);
        t_->frames(4);  // load and start; the list is built; the panels start and show
    }

    // Signs in as the login scene does: the request engine keeps the refresh cookie, the access
    // token goes to "bearer.txt".
    void signIn(bool emptyAccount) {
        const std::string reply = Global::APIController::PostAndResponseAsync(
            Global::APICallTypes::Login,
            {{"email", backend().seedEmail(emptyAccount)}, {"password", backend().seedPassword(emptyAccount)}}, "POST");
        const auto doc = nlohmann::json::parse(reply);
        ASSERT_TRUE(doc.contains("access_token")) << "sign-in refused";
        ASSERT_TRUE(SaveData::SD->save("bearer.txt", doc["access_token"].get<std::string>()));
        ASSERT_TRUE(SaveData::SD->read("token.txt", false));
    }

    static std::vector<GameObject*> panels() {
        std::vector<GameObject*> out;
        if (GameObject* grid = GameObject::find("Grid"))
            for (const auto& c : grid->children())
                if (c->activeSelf() && !c->destroyPending()) out.push_back(c.get());
        return out;
    }
    static std::vector<Panel> shown() {
        std::vector<Panel> out;
        for (GameObject* p : panels()) {
            const auto* image = p->getComponent<engine::Image>();
            out.push_back({p->findChild("Text")->getComponent<engine::Text>()->text, p->getComponent<engine::Button>() != nullptr,
                           p->findChild("AvailableOffline")->activeSelf(),
                           image && image->material && image->material->name == "colors/secondary"});
        }
        return out;
    }
    static void expectPanels(const std::vector<Panel>& expected) {
        const auto actual = shown();
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(actual[i].name, expected[i].name) << "panel " << i;
            EXPECT_EQ(actual[i].tappable, expected[i].tappable) << expected[i].name;
            EXPECT_EQ(actual[i].badge, expected[i].badge) << expected[i].name;
            EXPECT_EQ(actual[i].secondary, expected[i].secondary) << expected[i].name;
        }
    }
    // A tap as a finger makes it, on the centre of the object on screen.
    void tap(GameObject& object) {
        auto p = engine::UiModule::screenCenterOf(object);
        ASSERT_TRUE(p) << object.name() << " is not on the screen";
        engine::InputInjector::pointerMove(*p);
        engine::InputInjector::pointerDown(*p, 0);
        t_->frames(1);
        engine::InputInjector::pointerUp(*p, 0);
        t_->frames(2);
    }
    std::filesystem::path data() const { return t_->dataFolder(); }
    std::string storedList() const { return SaveData::SD->read("machines.txt", false).value_or("(none)"); }

    testing_support::LogCapture log;
    testing_support::TempFolder scenes_;
    testing_support::TempFolder cache_;
    std::unique_ptr<testing_support::TestEngine> t_;
    std::unique_ptr<engine::ModuleSet> modules_;
};

}  // namespace

TEST_F(MachineListTest, OnlineTheAccountsMachinesAreListedInReplyOrderAndKept) {
    struct Case {
        bool emptyAccount;
        std::vector<Panel> panels;
        std::vector<std::string> storedNames;
    };
    const Case cases[] = {
        // The seed's third machine has no bundle for this platform: left out of the stored list
        // and logged, and shown last, greyed and not to be opened.
        {false,
         {{"Cratewise", true, false, false}, {"Cratewise Workshop", true, false, true}, {"Cratewise Prototype", false, false, false}},
         {"Cratewise", "Cratewise Workshop"}},
        {true, {{"Demo Cratewise", true, false, false}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.emptyAccount ? "account without machines" : "demo account");
        bootOnline();
        if (IsSkipped()) return;
        ASSERT_NO_FATAL_FAILURE(signIn(c.emptyAccount));
        go(Scenes::MachineList);

        expectPanels(c.panels);
        if (!c.emptyAccount) {
            GameObject& prototype = *panels().back();
            EXPECT_EQ(prototype.findChild("Unavailable")->getComponent<engine::Text>()->text, "Not available on this device");
            EXPECT_LT(prototype.getComponent<engine::CanvasGroup>()->alpha, 1.0f);
            EXPECT_FALSE(prototype.findChild("MenuButton")->activeSelf());
            EXPECT_TRUE(log.contains("Could not addCratewise Prototype"));
        }
        EXPECT_EQ(GameObject::find("MachineInfoBox"), nullptr);
        EXPECT_EQ(GameObject::find("Canvas/Loading"), nullptr);  // shown only until the list is built
        EXPECT_TRUE(log.contains("Creating panels.."));
        EXPECT_TRUE(log.contains("Done creating panels."));
        const auto list = panels();
        for (std::size_t i = 1; i < list.size(); ++i)  // stacked top-down, not on top of each other
            EXPECT_LT(list[i]->getComponent<engine::RectTransform>()->canvasRect().max.y,
                      list[i - 1]->getComponent<engine::RectTransform>()->canvasRect().min.y);

        std::vector<std::string> stored;
        for (const auto& m : MachineListController::machinesFromText(storedList())) {
            stored.push_back(m->Name());
            EXPECT_EQ(m->Path().rfind(backend().origin() + "/bundles/", 0), 0u) << m->Path();
        }
        EXPECT_EQ(stored, c.storedNames);
        if (c.storedNames.empty()) {
            EXPECT_EQ(storedList(), "");
        }
    }
    EXPECT_TRUE(log.contains("Could not addCratewise Prototype"));
}

TEST_F(MachineListTest, OfflineTheListIsRebuiltFromTheKeptFile) {
    bootOnline();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(signIn(false));
    go(Scenes::MachineList);
    const std::string kept = fileText(data() / "machines.txt");
    const auto machines = MachineListController::machinesFromText(storedList());
    ASSERT_EQ(machines.size(), 2u);
    const std::string keptEntry = "General_" + machines[1]->Path();

    struct Case {
        const char* what;
        std::optional<std::string> file;  // the whole file; none: a fresh install
        bool bundleKept;                  // the seed's two machines share one bundle
        std::vector<Panel> panels;
    };
    const Case cases[] = {
        {"as fetched", kept, false, {{"Cratewise", false, false, false}, {"Cratewise Workshop", false, false, true}}},
        {"bundle kept", kept, true, {{"Cratewise", true, true, false}, {"Cratewise Workshop", true, true, true}}},
        {"fresh install", std::nullopt, false, {{"Demo Cratewise", false, false, false}}},
        {"a damaged record", "01/01/2026 00:00:00\nx~Broken~p%7~Kept~p%\n", false, {{"Kept", false, false, false}}},
        // A name that held the list's separators shows as the user knows it.
        {"separators in a name", "01/01/2026 00:00:00\n7~Pump 100\xEF\x80\xA5 \xEF\x81\xBE" "A~p%\n", false,
         {{"Pump 100% ~A", false, false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::BundleCache::shared().remove(keptEntry, 1);
        if (c.bundleKept) {
            ASSERT_TRUE(engine::BundleCache::shared().store(keptEntry, 1, {'g', 'l', 'b'}));
        }
        boot(true);
        if (c.file) std::ofstream(data() / "machines.txt", std::ios::binary) << *c.file;
        go(Scenes::MachineList);
        expectPanels(c.panels);

        // A panel that cannot be opened says so and ignores a tap; one whose bundle is kept opens.
        GameObject* first = panels().front();
        EXPECT_EQ(first->findChild("Unavailable")->activeSelf(), !c.panels.front().tappable);
        tap(*first);
        EXPECT_EQ(t_->engine().activeSceneName(), c.panels.front().tappable ? "RuntimeViewer" : "MachineList");
    }
    EXPECT_TRUE(log.contains("[MachineListController] Left out a machine record that cannot be read"));
}

TEST_F(MachineListTest, ARefusedFetchKeepsTheStoredListAndSaysSo) {
    bootOnline();
    if (IsSkipped()) return;
    const std::string kept = "01/01/2026 00:00:00\n4~Kept Machine~" + backend().origin() + "/bundles/demo/General_cratewise.glb%\n";
    std::ofstream(data() / "machines.txt", std::ios::binary) << kept;
    ASSERT_TRUE(SaveData::SD->save("bearer.txt", "expired-or-revoked"));
    go(Scenes::MachineList);

    expectPanels({{"Kept Machine", true, false, false}});
    EXPECT_EQ(fileText(data() / "machines.txt"), kept);  // not replaced by an empty list
    GameObject* box = GameObject::find("MachineInfoBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(engine::UiModule::displayedText(*box).value_or("").find("could not be loaded") != std::string::npos, true);
    EXPECT_TRUE(log.contains("The back end sent no machine list"));
}

TEST_F(MachineListTest, InTheDemoNothingIsFetchedAndNoEarlierAccountsListShows) {
    bootOnline();
    if (IsSkipped()) return;
    const std::string kept = "01/01/2026 00:00:00\n4~Kept Machine~" + backend().origin() + "/bundles/demo/General_cratewise.glb%\n";
    std::ofstream(data() / "machines.txt", std::ios::binary) << kept;
    GlobalControl::GC->DEMO = true;
    go(Scenes::MachineList);
    expectPanels({{"Demo Cratewise", true, false, false}});
    EXPECT_EQ(GameObject::find("MachineInfoBox"), nullptr);  // no "could not be loaded"
    EXPECT_TRUE(log.contains("In the demo there is no machine list to fetch."));
    EXPECT_FALSE(log.contains("The back end sent no machine list"));
    EXPECT_EQ(fileText(data() / "machines.txt"), kept);
}

TEST_F(MachineListTest, TheBackButtonReturnsAndATapOpensTheMachineInTheViewer) {
    bootOnline();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(signIn(false));
    go(Scenes::MachineList);
    tap(*GameObject::find("TopBar/BackButton"));
    EXPECT_EQ(t_->engine().activeSceneName(), "Menu");
    EXPECT_EQ(ScenesManager::SM->currScene(), Scenes::Menu);

    // The fetch blocks the frame loop: the frame before it shows the loading sign, no empty card.
    ScenesManager::SM->changeToScene(Scenes::MachineList);
    t_->frames(1);
    EXPECT_NE(GameObject::find("Canvas/Loading"), nullptr);
    EXPECT_TRUE(panels().empty());
    t_->frames(3);
    GameObject* panel = GameObject::find("MachinePanel");  // the first in list order
    ASSERT_NE(panel, nullptr);
    tap(*panel);
    EXPECT_EQ(t_->engine().activeSceneName(), "RuntimeViewer");
    EXPECT_EQ(t_->platform().orientation(), engine::Orientation::Landscape);
    const auto& selected = GlobalControl::GC->selectedMachine();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Name(), "Cratewise");
    EXPECT_EQ(selected->Path(), backend().origin() + "/bundles/demo/General_cratewise.glb");
    EXPECT_TRUE(log.contains("[MachineInfoBoxController:TrySetParams] Loading following machine in runtimeviewer: \n <CLICK HERE> \n ID: "));
}

// A list of 100,000 machines: the grid is as tall as all of them, but only the panels in and
// near the viewport exist, in list order, with the colours they would have in a full list; the
// panels follow the scroll to the very end and back.
TEST_F(MachineListTest, AHundredThousandMachinesBuildOnlyThePanelsWithinReach) {
    constexpr int kMachines = 100000;
    boot(true);
    std::string text = "01/01/2026 00:00:00\n";  // the store's first line: when it was written
    for (int i = 0; i < kMachines; ++i)
        text += std::to_string(i + 1) + "~Machine " + std::to_string(i) + "~https://127.0.0.1/m" + std::to_string(i) + ".glb%";
    std::ofstream(data() / "machines.txt", std::ios::binary) << text;
    go(Scenes::MachineList);

    auto* controller = GameObject::find("MachineList")->getComponent<MachineListController>();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->machineCount(), static_cast<std::size_t>(kMachines));
    auto* scroll = GameObject::find("GridViewport")->getComponent<engine::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    auto* viewport = GameObject::find("GridViewport")->getComponent<engine::RectTransform>();
    auto indexOf = [](GameObject* panel) { return std::stoi(panel->findChild("Text")->getComponent<engine::Text>()->text.substr(8)); };

    // What is on screen: consecutive machines in order, the viewport covered end to end (but
    // for the spacing between panels); returns the first machine shown.
    auto shownWindow = [&](const char* where) {
        SCOPED_TRACE(where);
        const auto list = panels();
        EXPECT_LE(list.size(), 40u);
        EXPECT_EQ(controller->builtPanelCount(), list.size());
        const engine::UiRect view = viewport->canvasRect();
        int first = -1, last = -1;
        float top = 0.0f, bottom = 0.0f;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const int index = indexOf(list[k]);
            if (k > 0) {
                EXPECT_EQ(index, indexOf(list[k - 1]) + 1);
            }
            const auto* image = list[k]->getComponent<engine::Image>();
            EXPECT_EQ(image && image->material && image->material->name == "colors/secondary", index % 2 == 1) << index;
            const engine::UiRect r = list[k]->getComponent<engine::RectTransform>()->canvasRect();
            if (r.max.y > view.min.y && r.min.y < view.max.y) {
                if (first < 0) top = r.max.y, first = index;
                last = index;
                bottom = r.min.y;
            }
        }
        EXPECT_GE(last - first, 4) << "the viewport holds several panels";
        EXPECT_GE(top, view.max.y - 33.0f) << "a gap at the top";
        EXPECT_LE(bottom, view.min.y + 33.0f) << "a gap at the bottom";
        return std::pair{first, last};
    };
    EXPECT_EQ(shownWindow("at the top").first, 0);

    scroll->setVerticalNormalizedPosition(0.0f);  // to the end
    t_->frames(2);
    const auto end = shownWindow("at the end");
    EXPECT_EQ(end.second, kMachines - 1);

    // Dragged back up by three panels: the three machines above are made and shown, in order.
    const auto list = panels();
    const float pitch = list[0]->getComponent<engine::RectTransform>()->canvasRect().max.y -
                        list[1]->getComponent<engine::RectTransform>()->canvasRect().max.y;
    scroll->scrollByPixels(glm::vec2(0.0f, -pitch * viewport->scaleFactor() * 3.0f));
    t_->frames(2);
    EXPECT_EQ(shownWindow("three panels up").first, end.first - 3);

    // And back at the top, the first machines again.
    scroll->setVerticalNormalizedPosition(1.0f);
    t_->frames(2);
    EXPECT_EQ(shownWindow("back at the top").first, 0);
}
