// Render-side scene objects without GL: materials by resource path, shared versus own materials
// of renderers and their copies, world bounds, and the camera's screen mapping.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <glm/gtc/epsilon.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"

namespace {

// Each test starts from a temporary asset folder holding two small material files, which becomes
// the resource root so that paths such as "colors/secondary" resolve to known content. Objects
// come from JSON text through parseOne. The tests then compare pointers to tell shared materials
// and meshes from own ones, or check coordinates against known values. The resource root and the
// log are process-wide, so TearDown points the root elsewhere before it deletes the folder.
class SceneObjects : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::setEcho(false);
        // Must run before parseOne, whose JSON names component types such as "MeshRenderer" and
        // "Camera".
        engine::registerRenderComponents();
        // The process id keeps test programs running side by side from writing to or deleting each
        // other's folder.
        root_ = std::filesystem::temp_directory_path() / ("pv-objects-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root_ / "colors");
        // The unnamed stream closes at the end of the statement, so the text is on disk before a
        // load reads it.
        std::ofstream(root_ / "colors" / "secondary.json") << R"({"shader": "Standard", "color": "#5B6570"})";
        std::ofstream(root_ / "colors" / "odd.json") << R"({"shader": "Legacy/Bumped", "color": [1, 0, 0, 1]})";
        engine::Resources::setRoot(root_);
    }
    void TearDown() override {
        engine::Resources::setRoot("assets");
        std::filesystem::remove_all(root_);
    }
    // Parse errors fail the test without stopping it. Only the first root is returned, and null if
    // there is none.
    std::shared_ptr<engine::GameObject> parseOne(const std::string& json) {
        auto r = engine::SceneFile::parse(json, "objects.json");
        for (const auto& e : r.errors) ADD_FAILURE() << e;
        return r.roots.empty() ? nullptr : r.roots.front();
    }
    std::filesystem::path root_;
};

TEST_F(SceneObjects, MaterialsLoadByPathOnceAndUnknownShadersDrawAsStandard) {
    auto a = engine::Resources::load<engine::Material>("colors/secondary");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, engine::Resources::load<engine::Material>("colors/secondary"));  // one shared instance
    EXPECT_EQ(a->color, engine::Color::hex(0x5B6570));
    EXPECT_EQ(a->kind(), engine::Material::Kind::Standard);

    // With the history emptied, the message checked below can only come from what follows.
    engine::Log::clearHistory();
    auto odd = engine::Resources::load<engine::Material>("colors/odd");
    ASSERT_NE(odd, nullptr);
    // The name stays as written in the file; only kind() falls back.
    EXPECT_EQ(odd->shaderName(), "Legacy/Bumped");
    EXPECT_EQ(odd->kind(), engine::Material::Kind::Standard);
    EXPECT_TRUE(engine::Log::contains("[Material] Unknown shader \"Legacy/Bumped\""));
    odd->setShader("Unlit/Color");
    EXPECT_EQ(odd->kind(), engine::Material::Kind::UnlitColor);

    EXPECT_EQ(engine::Resources::load<engine::Material>("colors/missing"), nullptr);
}

// material() gives a renderer its own instance before handing it out for writing, while
// sharedMaterial() returns the one in use and copies nothing.
TEST_F(SceneObjects, ChangingARenderersMaterialNeverChangesACopyOrTheSharedOne) {
    auto original = parseOne(R"({"object": {"name": "Part", "children": [
        {"name": "Bolt", "components": [{"type": "MeshRenderer", "mesh": "Cube", "material": "colors/secondary"}]}]}})");
    ASSERT_NE(original, nullptr);
    // Taken before the highlight, so this copy must still point at the loaded material afterwards.
    auto snapshot = engine::GameObject::instantiateDetached(*original);
    auto* r = original->findChild("Bolt")->getComponent<engine::MeshRenderer>();
    auto* copy = snapshot->findChild("Bolt")->getComponent<engine::MeshRenderer>();
    auto shared = engine::Resources::load<engine::Material>("colors/secondary");
    EXPECT_EQ(copy->sharedMaterial(), shared);
    EXPECT_EQ(copy->mesh.shared(), r->mesh.shared());  // vertices are shared, never copied

    r->material().color = engine::Color::hex(0xFFCC00);  // highlight
    EXPECT_TRUE(r->ownsMaterial(0));
    EXPECT_EQ(r->sharedMaterial()->color, engine::Color::hex(0xFFCC00));
    EXPECT_EQ(shared->color, engine::Color::hex(0x5B6570));
    EXPECT_EQ(copy->sharedMaterial(), shared);

    // A copy of the highlighted object shares its material until it changes its own.
    auto second = engine::GameObject::instantiateDetached(*original);
    auto* r2 = second->findChild("Bolt")->getComponent<engine::MeshRenderer>();
    // The copy refers to the same material as r but does not own it. If ownership were copied too,
    // the write below would skip making a new instance and turn r's material black.
    EXPECT_FALSE(r2->ownsMaterial(0));
    r2->material().color = engine::Color::hex(0x000000);
    EXPECT_EQ(r->sharedMaterial()->color, engine::Color::hex(0xFFCC00));
}

TEST_F(SceneObjects, WorldBoundsFollowPlacementIncludingMirroring) {
    auto o = parseOne(R"({"object": {"name": "Box", "position": [1, 0, 0], "scale": [-2, 2, 2],
        "components": [{"type": "MeshRenderer", "mesh": "Cube"}]}})");
    // The cube reaches 0.5 to each side, so x runs from 1 + (-2)(0.5) = 0 to 1 + (-2)(-0.5) = 2.
    // The negative scale swaps the ends, and without sorting them again min.x would exceed max.x.
    auto b = o->getComponent<engine::MeshRenderer>()->bounds();
    EXPECT_TRUE(glm::all(glm::epsilonEqual(b.min, glm::vec3(0, -1, -1), 1e-5f)));
    EXPECT_TRUE(glm::all(glm::epsilonEqual(b.max, glm::vec3(2, 1, 1), 1e-5f)));
}

TEST_F(SceneObjects, CameraMapsScreenPointsWithBottomLeftOriginLookingAlongPlusZ) {
    auto cam = parseOne(R"({"object": {"name": "Main Camera", "position": [0, 1, -10],
        "components": [{"type": "Camera", "fieldOfView": 60}]}})");
    auto* c = cam->getComponent<engine::Camera>();
    const glm::vec2 screen(1080, 1920);
    // The point is level with the camera and straight ahead, so it lands in the middle of the 1080
    // x 1920 screen.
    glm::vec3 ahead = c->worldToScreenPoint(glm::vec3(0, 1, 0), screen);
    EXPECT_NEAR(ahead.x, 540, 1e-2);
    EXPECT_NEAR(ahead.y, 960, 1e-2);
    EXPECT_NEAR(ahead.z, 10, 1e-4);  // distance in front
    glm::vec3 rightUp = c->worldToScreenPoint(glm::vec3(1, 2, 0), screen);
    EXPECT_GT(rightUp.x, 540);  // +X is to the right
    EXPECT_GT(rightUp.y, 960);  // +Y is up, and screen y grows upwards
    EXPECT_LT(c->worldToScreenPoint(glm::vec3(0, 1, -20), screen).z, 0);  // behind

    // A ray through a projected point passes through the world point again.
    auto ray = c->screenPointToRay(glm::vec2(rightUp), screen);
    glm::vec3 toPoint = glm::normalize(glm::vec3(1, 2, 0) - ray.origin);
    // The dot product compares directions only, so the ray may start anywhere on the line through
    // the point. The limit allows about a quarter of a degree.
    EXPECT_GT(glm::dot(ray.direction, toPoint), 0.99999f);
    EXPECT_TRUE(glm::all(glm::epsilonEqual(c->screenPointToRay(glm::vec2(540, 960), screen).direction, glm::vec3(0, 0, 1), 1e-5f)));

    // Turned 90 degrees about Y, the camera looks along +X (left-handed, like the transforms).
    cam->transform().setLocalEulerAngles(glm::vec3(0, 90, 0));
    // No frame runs after the turn, so the ray has to come from the current transform.
    EXPECT_TRUE(glm::all(glm::epsilonEqual(c->screenPointToRay(glm::vec2(540, 960), screen).direction, glm::vec3(1, 0, 0), 1e-5f)));
}

}  // namespace
