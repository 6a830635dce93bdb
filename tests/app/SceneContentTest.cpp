/*
 * Checks the shipped scene files against the app's list of scenes, and the privacy gate's path
 * from first start to acceptance and return. The first test reads each file through the scene
 * loader and looks at the order of its root objects, which matters because later objects use
 * earlier ones as they are created. The second runs the gate in the engine and follows it through
 * log lines, stored files and the name of the active scene. Its steps build on each other: each
 * one starts from the acceptance the step before has left in the store.
 */
#include "app/core/PrivacyStatementController.h"
#include "app/core/SaveData.h"
#include "app/core/Scenes.h"
#include "app/core/ScenesManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/ui/Toggle.h"
#include "tests/app/AppTestBase.h"

using engine::GameObject;

namespace {

const std::filesystem::path kAssets = PARTSVIEW_SOURCE_DIR "/assets";

class SceneContent : public AppTest {
protected:
    SceneContent() : AppTest(kAssets / "scenes") { engine::Resources::setRoot(kAssets); }
};

}  // namespace

TEST_F(SceneContent, EveryScenesValueHasASceneThatLoadsCleanlyWithTheObjectsEverySceneCarries) {
    // Going through kScenes means that a new row without a scene file fails here at once. None
    // stands for no scene and has no file.
    for (const SceneRow& row : kScenes) {
        const Scenes s = row.scene;
        if (s == Scenes::None) continue;
        const auto file = kAssets / "scenes" / (sceneName(s) + ".json");
        ASSERT_TRUE(std::filesystem::exists(file)) << "no scene for " << sceneName(s);
        auto result = engine::SceneFile::load(file);
        ASSERT_TRUE(result.ok()) << result.errors.front();
        // The store's object comes first, the app state's second: its creation reads the store.
        ASSERT_GE(result.roots.size(), 3u);
        EXPECT_NE(result.roots[0]->getComponent<SaveData>(), nullptr) << sceneName(s);
        EXPECT_EQ(result.roots[1]->name(), "GlobalControl") << sceneName(s);
        EXPECT_EQ(result.roots[2]->name(), "ScenesManager") << sceneName(s);
        // The basket exists from the first scene on, so it is there before the viewer starts.
        ASSERT_GE(result.roots.size(), 4u);
        EXPECT_EQ(result.roots[3]->name(), "BasketManager") << sceneName(s);
        bool hasVersionPanel = false;
        // The panel may hang under any root object, so all are searched; only the path below the
        // root is fixed.
        for (auto& r : result.roots) hasVersionPanel = hasVersionPanel || r->findChild("versionCanvas/Panel/Close_Panel");
        EXPECT_TRUE(hasVersionPanel) << sceneName(s);
    }
}

TEST_F(SceneContent, ThePrivacyGateAsksOnceThenPassesStraightOn) {
    t.engine().loadScene("PrivacyStatement");
    t.frames(2);
    EXPECT_TRUE(log.contains("[PrivacyStatementController:PerformPolicyCheck] File could not be found."));
    EXPECT_EQ(t.engine().activeSceneName(), "PrivacyStatement");
    // The fresh data folder held neither file, so opening the first scene is enough to leave both
    // speeds with their starting values.
    EXPECT_EQ(SaveData::SD->read("zoomSpeed.txt", false), "0.5");
    EXPECT_EQ(SaveData::SD->read("rotateSpeed.txt", false), "75");

    // Accepting without the switch on changes nothing.
    GameObject::find("PrivacyStatement")->getComponent<PrivacyStatementController>()->performPolicyCheck();
    t.frames(1);
    EXPECT_EQ(t.engine().activeSceneName(), "PrivacyStatement");

    // The switch is set and the check called directly, without pointer input, so this test covers
    // the controller's rule alone. The same call did nothing a moment ago; only the switch
    // differs.
    GameObject::find("AcceptToggle")->getComponent<engine::Toggle>()->setIsOn(true);
    GameObject::find("PrivacyStatement")->getComponent<PrivacyStatementController>()->performPolicyCheck();
    t.frames(1);
    EXPECT_EQ(t.engine().activeSceneName(), "Login");
    EXPECT_EQ(SaveData::SD->read("privacyStatement.txt", false), "True");

    // Coming back (as the viewer's return does) passes straight on.
    ScenesManager::SM->changeToScene(Scenes::PrivacyStatement);
    // More than one frame is needed: the gate must first open, find the acceptance and then change
    // the scene again.
    t.frames(3);
    EXPECT_TRUE(log.contains("[PrivacyStatementController:PerformPolicyCheck] Statement has been accepted."));
    EXPECT_EQ(t.engine().activeSceneName(), "Login");

    // Only the exact word counts.
    SaveData::SD->save("privacyStatement.txt", "true");
    ScenesManager::SM->changeToScene(Scenes::PrivacyStatement);
    t.frames(3);
    EXPECT_EQ(t.engine().activeSceneName(), "PrivacyStatement");
}
