#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/camera/RotateAxis.h"
#include "app/core/AppConfig.h"
#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "app/viewer/InputController.h"
#include "app/viewer/RuntimeController.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/net/NetModule.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/core/Scene.h"
#include "engine/input/InputInjector.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "tools/modelgen/GlbBuilder.h"
#include "tests/viewer/ViewerFixture.h"

using engine::GameObject;
using MachineList::Machine;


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

TEST_F(Viewer, ABundleWithNothingToShowSaysSoOnTheLoadingCard) {
    tools::GlbBuilder b;
    // Nodes, but none with a mesh: the one mesh of the file is used by no node of the scene.
    b.addMesh("Unused", tools::MeshGeometry::box(glm::vec3(1.0f)), b.addMaterial("Grey", glm::vec4(0.5f)));
    b.addNode("Camera rig", b.addNode("Helpers", -1));
    const auto glb = b.build();
    std::ofstream(server.bundles() / "empty.glb", std::ios::binary)
        .write(reinterpret_cast<const char*>(glb.data()), static_cast<std::streamsize>(glb.size()));
    open(std::make_shared<Machine>(5, server.origin() + "/bundles/empty.glb", "Line 5", 2));
    EXPECT_EQ(GameObject::find("machine"), nullptr);
    EXPECT_EQ(RuntimeController::RC, nullptr);
    auto* line = GameObject::find("loadingCanvas/LoadingCard/Percent")->getComponent<engine::Text>();
    EXPECT_EQ(line->text, "This model holds nothing to show");
    EXPECT_TRUE(log.contains("[GetAssetBundle] The downloaded file is not a usable model bundle: the model holds no mesh"));
}

TEST_F(Viewer, WhileLoadingTheReturnButtonWorksAndUndoAndResetAreHidden) {
    // A download that fails leaves the loading overlay up: the way back must still be open.
    open(std::make_shared<Machine>(5, server.origin() + "/bundles/nothing-here.glb", "Line 5", 2));
    ASSERT_NE(GameObject::find("loadingCanvas"), nullptr);
    EXPECT_EQ(GameObject::find("stepBackBtn"), nullptr);
    EXPECT_EQ(GameObject::find("Reset"), nullptr);
    tap(*GameObject::find("ReturnButton"));
    t.frames(2);
    EXPECT_NE(engine::Scene::current()->name(), "RuntimeViewer") << "the return button led out of the viewer";
}

TEST_F(Viewer, EveryNewDisplayedModelIsFittedAndTheInfoPanelOnlyGoesDark) {
    open(std::make_shared<Machine>(0, "cratewise.glb", "Cratewise", 2));
    ASSERT_NE(RuntimeController::RC, nullptr);
    // 70 units across (the orbit camera's working size); 1 % for the box of rotated parts.
    EXPECT_NEAR(displayedSize(), 70.0f, 0.7f);
    GameObject* info = GameObject::find("InfoCanvas");
    ASSERT_NE(info, nullptr) << "the info panel is active, so it can be found by name";
    info->getComponent<engine::Canvas>()->setEnabled(true);

    // An isolated group fills the view as the whole machine did, upright at the origin.
    GameObject* group = &displayed()->child(0);
    ASSERT_GT(group->childCount(), 0u);
    rc().SaveMemento(group->transform(), true);
    t.frames(1);
    EXPECT_NEAR(displayedSize(), 70.0f, 0.7f);
    EXPECT_LT(glm::length(displayed()->transform().position()), 1e-4f);
    // The reload switched the panel's display off and left the object where lookups find it.
    ASSERT_EQ(GameObject::find("InfoCanvas"), info);
    EXPECT_FALSE(info->getComponent<engine::Canvas>()->enabled());

    // Undo gives the whole machine back at the same size.
    rc().UndoMemento();
    t.frames(1);
    EXPECT_NEAR(displayedSize(), 70.0f, 0.7f);
}
