#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/camera/RotateAxis.h"
#include "app/core/AppConfig.h"
#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "app/machines/Machine.h"
#include "app/viewer/InputController.h"
#include "app/viewer/RuntimeController.h"
#include "engine/assets/bundle/ModelBundle.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/net/NetModule.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Text.h"
#include "tests/app/AppTestBase.h"
#include "tests/support/ServerProcess.h"
#include "tools/modelgen/GlbBuilder.h"

using engine::GameObject;
using MachineList::Machine;

namespace {

const std::filesystem::path kAssets = PARTSVIEW_SOURCE_DIR "/assets";
const std::filesystem::path kDemoBundles = PARTSVIEW_DEMO_BUNDLES;

// The viewer scene against the reference back end, which serves the real demo bundles.
class Viewer : public AppTest {
protected:
    Viewer() : AppTest(kAssets / "scenes") {
        engine::Resources::setRoot(kAssets);
        for (const char* f : {"General_cratewise.glb", "iOS_cratewise.glb"})
            std::filesystem::copy_file(kDemoBundles / f, server.bundles() / "demo" / f,
                                       std::filesystem::copy_options::overwrite_existing);
        AppConfig::current().demoBundlesUrl = server.origin();
        AppConfig::current().caFile = server.caFile().string();
        net = std::make_unique<engine::NetModule>(server.caFile().string());
        t.engine().addModule(*net);
        t.engine().loadScene("Login");
        t.frames(2);
    }
    ~Viewer() override { t.engine().removeModule(*net); }

    // Opens the viewer for the machine and runs frames until it is ready or the download failed.
    void open(std::shared_ptr<Machine> machine) {
        GlobalControl::GC->setSelectedMachine(std::move(machine));
        ScenesManager::SM->changeToScene(Scenes::RuntimeViewer);
        for (int i = 0; i < 600; ++i) {
            t.frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the download takes real time
            if ((RuntimeController::RC && RuntimeController::RC->Mementos.size() == 1) || log.contains("[GetAssetBundle]")) break;
        }
        t.frames(1);
    }
    GameObject* displayed() { return GameObject::findWithTag("machine"); }
    RuntimeController& rc() { return *RuntimeController::RC; }
    GameObject* aimedAt() { return GameObject::find("Main Camera")->getComponent<RotateAxis>()->getTarget(); }

    testing_support::ServerProcess server;
    std::unique_ptr<engine::NetModule> net;
};

}  // namespace

TEST_F(Viewer, TheDemoPlaceholderLoadsTheDemoBundleAndStaysReplaced) {
    open(std::make_shared<Machine>(0, "LOCAL", "Demo Cratewise", 2));
    EXPECT_TRUE(log.contains("[HttpDownload] GET /bundles/demo/General_cratewise.glb 200"));
    EXPECT_EQ(GlobalControl::GC->selectedMachine()->Name(), "Cratewise");
    EXPECT_EQ(GlobalControl::GC->selectedMachine()->Path(), "cratewise.glb");
    ASSERT_NE(RuntimeController::RC, nullptr);
    EXPECT_EQ(GameObject::find("loadingCanvas"), nullptr);

    // The displayed model: a fresh copy of the first snapshot, at the origin, with colliders.
    GameObject* model = displayed();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->name(), "Cratewise");
    EXPECT_EQ(model->parent(), nullptr);
    EXPECT_LT(glm::length(model->transform().position()), 1e-4f);
    EXPECT_FALSE(model->getComponentsInChildren<engine::MeshCollider>().empty());
    EXPECT_EQ(aimedAt(), model);
    // The snapshot and the displayed copy share their vertex data.
    auto shown = model->getComponentsInChildren<engine::MeshRenderer>();
    auto kept = rc().Mementos.front().machine->getComponentsInChildren<engine::MeshRenderer>(true);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front()->mesh.data(), kept.front()->mesh.data());
}

TEST_F(Viewer, AMachineWithNumberZeroLoadsTheDemoBundleWhateverItsPath) {
    open(std::make_shared<Machine>(0, "https://example.invalid/other.glb", "Anything", 2));
    EXPECT_TRUE(log.contains("[HttpDownload] GET /bundles/demo/General_cratewise.glb 200"));
    EXPECT_NE(displayed(), nullptr);
}

TEST_F(Viewer, AfterAMissingBundleNeitherModelNorControllerExistAndTheOverlayStays) {
    open(std::make_shared<Machine>(5, server.origin() + "/bundles/nothing-here.glb", "Line 5", 2));
    EXPECT_TRUE(log.contains("[GetAssetBundle] "));
    EXPECT_EQ(GameObject::find("machine"), nullptr);
    EXPECT_EQ(RuntimeController::RC, nullptr);
    EXPECT_NE(GameObject::find("loadingCanvas"), nullptr);
    // The card says so instead of loading for ever.
    auto* title = GameObject::find("loadingCanvas/LoadingCard/Title")->getComponent<engine::Text>();
    EXPECT_EQ(title->text, "The machine could not be loaded");
}

TEST_F(Viewer, ADownloadThatIsOverAtTheFirstCheckLogsNoProgress) {
    // An address that is not https is refused before anything is sent: the request is over at once.
    open(std::make_shared<Machine>(5, "http://127.0.0.1/bundles/demo/General_cratewise.glb", "Line 5", 2));
    EXPECT_TRUE(log.contains("[GetAssetBundle] "));
    EXPECT_FALSE(log.contains("[Download Progress]"));
    EXPECT_EQ(GameObject::find("machine"), nullptr);
}

TEST_F(Viewer, UndoAndResetWalkTheStackAndAimTheCameraAtEachNewModel) {
    open(std::make_shared<Machine>(0, "cratewise.glb", "Cratewise", 2));
    ASSERT_NE(RuntimeController::RC, nullptr);
    rc().UndoMemento();
    EXPECT_TRUE(log.contains("[RuntimeController][UndoMemento] No previous memento found"));
    EXPECT_EQ(rc().Mementos.size(), 1u);
    EXPECT_EQ(GameObject::find("stepBackBtn"), nullptr);  // hidden

    // Three isolations, each one level deeper.
    for (int i = 0; i < 3; ++i) {
        GameObject* model = displayed();
        ASSERT_NE(model, nullptr);
        ASSERT_GT(model->childCount(), 0u);
        rc().SaveMemento(model->child(0).transform(), true);
        t.frames(1);
        EXPECT_EQ(aimedAt(), displayed());
    }
    ASSERT_EQ(rc().Mementos.size(), 4u);
    EXPECT_NE(GameObject::find("stepBackBtn"), nullptr);
    EXPECT_NE(GameObject::find("Reset"), nullptr);

    log.clear();
    GameObject* before = displayed();
    GameObject::find("Overlay")->getComponent<InputController>()->resetMachine();  // the reset button
    t.frames(1);
    std::vector<std::string> deleted;
    for (const auto& l : log.lines())
        if (l.find("[RuntimeController][Resetviewer] deleted memento #") == 0) deleted.push_back(l.substr(l.size() - 1));
    EXPECT_EQ(deleted, (std::vector<std::string>{"3", "2", "1"}));
    EXPECT_EQ(rc().Mementos.size(), 1u);
    EXPECT_NE(displayed(), before);
    EXPECT_EQ(displayed()->name(), "Cratewise");
    EXPECT_EQ(aimedAt(), displayed());
    EXPECT_EQ(GameObject::find("Reset"), nullptr);

    // With one memento a reset still puts a fresh copy on screen.
    GameObject* only = displayed();
    rc().ResetViewer();
    t.frames(1);
    EXPECT_NE(displayed(), only);
    EXPECT_EQ(displayed()->name(), "Cratewise");
}

namespace {

// A chain of `levels` nested parts with a small box at the end.
std::vector<std::uint8_t> chainBundle(int levels) {
    tools::GlbBuilder b;
    const int mesh = b.addMesh("Box", tools::MeshGeometry::box(glm::vec3(0.1f)), b.addMaterial("Grey", glm::vec4(0.5f, 0.5f, 0.5f, 1.0f)));
    int parent = -1;
    for (int i = 0; i < levels; ++i)
        parent = b.addNode("Level " + std::to_string(i), parent, glm::vec3(0.0f, 0.001f, 0.0f), i == levels - 1 ? mesh : -1);
    return b.build();
}

}  // namespace

// The deepest nesting the viewer takes opens as any model; one level more, and a bundle of
// 25,000 levels (which used to overflow the stack), are refused with a clear word on the card.
TEST_F(Viewer, ABundleNestedDeeperThanTheLimitIsRefusedOnTheCard) {
    struct Case {
        int levels;
        bool shown;
    };
    for (const Case c : {Case{engine::ModelBundle::kMaxDepth, true}, Case{engine::ModelBundle::kMaxDepth + 1, false}, Case{25000, false}}) {
        SCOPED_TRACE(c.levels);
        const std::string file = "deep" + std::to_string(c.levels) + ".glb";
        const auto bytes = chainBundle(c.levels);
        std::ofstream(server.bundles() / "demo" / file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                             static_cast<std::streamsize>(bytes.size()));
        log.clear();
        open(std::make_shared<Machine>(5, server.origin() + "/bundles/demo/" + file, "Deep", 2));
        if (c.shown) {
            ASSERT_NE(displayed(), nullptr);
            EXPECT_EQ(GameObject::find("Level " + std::to_string(c.levels - 1)) != nullptr, true);
        } else {
            EXPECT_EQ(displayed(), nullptr);
            EXPECT_TRUE(log.contains("nested more than 1000 levels deep"));
            ASSERT_NE(GameObject::find("loadingCanvas/LoadingCard/Percent"), nullptr);
            EXPECT_EQ(GameObject::find("loadingCanvas/LoadingCard/Percent")->getComponent<engine::Text>()->text,
                      "The machine's model is built too deep to be shown on this device.");
        }
        ScenesManager::SM->changeToScene(Scenes::Login);
        t.frames(2);
    }
}

TEST_F(Viewer, LowMemoryReleasesTheOlderUndoStepsButKeepsResetAndTheLastFew) {
    open(std::make_shared<Machine>(0, "cratewise.glb", "Cratewise", 2));
    ASSERT_NE(RuntimeController::RC, nullptr);
    for (int i = 0; i < 3; ++i) {
        GameObject* model = displayed();
        ASSERT_NE(model, nullptr);
        ASSERT_GT(model->childCount(), 0u) << "level " << i;
        rc().SaveMemento(model->child(0).transform(), true);
        t.frames(1);
    }
    ASSERT_EQ(rc().Mementos.size(), 4u);
    std::vector<GameObject*> before;
    for (const auto& m : rc().Mementos) before.push_back(m.machine.get());

    EXPECT_EQ(rc().releaseOlderMementos(), 1u);
    t.frames(1);
    ASSERT_EQ(rc().Mementos.size(), 3u);
    EXPECT_EQ(rc().Mementos[0].machine.get(), before[0]);  // reset still returns to the whole machine
    for (std::size_t i = 1; i < 3; ++i) EXPECT_EQ(rc().Mementos[i].machine.get(), before[i + 1]);
    EXPECT_EQ(rc().releaseOlderMementos(), 0u) << "nothing more to let go";

    GameObject::find("Overlay")->getComponent<InputController>()->resetMachine();
    t.frames(1);
    EXPECT_EQ(displayed()->name(), "Cratewise");
}
