#include <chrono>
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
#include "engine/ui/Text.h"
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
