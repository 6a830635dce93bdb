#include <chrono>
#include <cmath>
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
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/input/InputInjector.h"
#include "engine/net/NetModule.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/MeshRenderer.h"
#include "engine/core/Scene.h"
#include "engine/input/InputInjector.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "tools/modelgen/GlbBuilder.h"
#include "tests/viewer/ViewerFixture.h"

using engine::GameObject;
using MachineList::Machine;


TEST_F(Viewer, TheDemoPlaceholderLoadsTheDemoBundleAndStaysReplaced) {
    open(std::make_shared<Machine>(0, "LOCAL", "Demo Cratewise", 2));
    EXPECT_TRUE(log.contains("[HttpDownload] GET /bundles/demo/General_cratewise.glb 200"));
    // Progress is logged as it moves: never the same figure twice in a row.
    std::string lastProgress;
    for (const auto& line : engine::Log::history()) {
        if (line.rfind("[Download Progress] ", 0) != 0) continue;
        EXPECT_NE(line, lastProgress);
        lastProgress = line;
    }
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

    // With one memento a reset still puts the model on screen afresh: upright at the origin.
    displayed()->transform().setRotation(glm::angleAxis(0.5f, glm::vec3(0, 1, 0)));
    rc().ResetViewer();
    t.frames(1);
    EXPECT_NEAR(displayed()->transform().rotation().w, 1.0f, 1e-5f);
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
    // 70 units across (the orbit camera's working size), by the very box measured here: the first
    // fit uses the box the loader gathered while it made the colliders, which must be this one.
    EXPECT_NEAR(displayedSize(), 70.0f, 0.01f);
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

// Through the scenes as a user goes: the orbit speed set on the settings scene's slider turns the
// viewer faster or slower on the next visit, for the same drag.
TEST_F(Viewer, TheOrbitSpeedSetInTheSettingsChangesHowFarTheSameDragTurnsTheMachine) {
    auto tapAt = [&](glm::vec2 p) {
        engine::InputInjector::pointerMove(p);
        engine::InputInjector::pointerDown(p, 0);
        t.frames(1);
        engine::InputInjector::pointerUp(p, 0);
        t.frames(2);
    };
    auto yawAfterDragWithSetting = [&](float fraction) {
        ScenesManager::SM->changeToScene(Scenes::Settings);
        t.frames(2);
        engine::UiRect r = GameObject::find("CameraRotation")->getComponent<engine::RectTransform>()->screenRect();
        tapAt({r.min.x + fraction * (r.max.x - r.min.x), (r.min.y + r.max.y) / 2});
        tapAt(*engine::UiModule::screenCenterOf(*GameObject::find("Back")));
        EXPECT_EQ(t.engine().activeSceneName(), "Menu");

        open(std::make_shared<Machine>(0, "cratewise.glb", "Cratewise", 2));
        GameObject* pivot = GameObject::find("CameraPoint");
        if (!pivot) {
            ADD_FAILURE() << "no orbit camera";
            return 0.0f;
        }
        const float before = pivot->transform().eulerAngles().y;
        // 100 pixels to the left, in the middle of the screen, away from the overlay's buttons.
        const glm::vec2 from = glm::vec2(t.platform().screenSize()) / 2.0f;
        engine::InputInjector::pointerMove(from);
        engine::InputInjector::pointerDown(from, 0);
        t.frames(3);
        for (int i = 1; i <= 10; ++i) {
            engine::InputInjector::pointerMove(from - glm::vec2(10.0f * static_cast<float>(i), 0.0f));
            t.frames(3);  // every position meets a physics step
        }
        engine::InputInjector::pointerUp(from - glm::vec2(100.0f, 0.0f), 0);
        t.frames(3);
        float turned = std::fmod(pivot->transform().eulerAngles().y - before + 540.0f, 360.0f) - 180.0f;
        return std::abs(turned);
    };
    const float slow = yawAfterDragWithSetting(0.0f);
    EXPECT_NEAR(t.platform().settings().getFloat("rotationSlider"), 0.0f, 1e-3f);
    const float fast = yawAfterDragWithSetting(1.0f);
    EXPECT_NEAR(t.platform().settings().getFloat("rotationSlider"), 1.0f, 1e-3f);
    // A full turn across the screen's width times the factor: 0.1 at the slowest, 2 at the fastest.
    const float perPixel = 360.0f / static_cast<float>(t.platform().screenSize().x);
    EXPECT_NEAR(slow, 100.0f * perPixel * 0.1f, 0.05f);
    EXPECT_NEAR(fast, 100.0f * perPixel * 2.0f, 0.5f);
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
