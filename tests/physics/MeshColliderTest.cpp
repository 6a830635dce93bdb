#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/TestEngine.h"

using namespace engine;

namespace {

GameObject& box(const std::string& name, glm::vec3 at, GameObject* parent = nullptr) {
    GameObject& o = parent ? GameObject::instantiate(*GameObject::createDetached(name), parent) : GameObject::create(name);
    o.setName(name);
    o.transform().setLocalPosition(at);
    o.addComponent<MeshRenderer>().mesh = Mesh::primitive("Cube");
    o.addComponent<MeshCollider>();
    return o;
}

std::string hitName(glm::vec3 from = {0, 0, -10}, glm::vec3 dir = {0, 0, 1}) {
    auto hit = Physics::raycast(Ray{from, dir});
    return hit ? hit->object->name() : std::string("none");
}

}  // namespace

TEST(MeshCollider, RayCastsFollowTheSceneObjects) {
    testing_support::TestEngine t;
    PhysicsModule physics;
    GameObject& near = box("near", {0, 0, 0});
    GameObject& far = box("far", {0, 0, 5});
    EXPECT_EQ(hitName(), "near");                 // the nearest of two
    near.setActive(false);
    EXPECT_EQ(hitName(), "far");                  // inactive objects are not hit
    near.setActive(true);
    near.transform().setPosition({3, 0, 0});      // a move is followed
    EXPECT_EQ(hitName(), "far");
    EXPECT_EQ(hitName({3, 0, -10}), "near");

    // A copy shares the shape and is hit on its own.
    GameObject& copy = GameObject::instantiate(far);
    copy.setName("copy");
    copy.transform().setPosition({-3, 0, 0});
    EXPECT_EQ(hitName({-3, 0, -10}), "copy");
    EXPECT_EQ(hitName(), "far");

    // A copy made inside an inactive parent joins only when it is switched on.
    auto holder = GameObject::createDetached("snapshot");
    holder->setActive(false);
    GameObject::instantiate(far, holder.get()).transform().setPosition({0, 5, 0});
    GameObject& placed = GameObject::instantiate(*holder);
    std::size_t before = Physics::colliderCount();
    EXPECT_EQ(hitName({0, 5, -10}), "none");
    placed.setActive(true);
    EXPECT_EQ(Physics::colliderCount(), before + 1);
    EXPECT_EQ(hitName({0, 5, -10}), "far");

    GameObject::destroy(far);
    t.frames(1);
    EXPECT_EQ(hitName(), "none");
}

// Each run owns its physics: copies of a mesh share one shape in that run's cache, a collider made
// without a module says so and is never hit, and a module's end leaves survivors harmless.
TEST(MeshCollider, ThePhysicsModuleOwnsTheWorldAndTheShapes) {
    testing_support::TestEngine t;
    {
        testing_support::LogCapture log;
        box("loose", {0, 0, 0});
        EXPECT_TRUE(log.contains("There is no physics module; loose is not hit by ray casts."));
        EXPECT_EQ(hitName(), "none");
    }
    {
        PhysicsModule physics;
        GameObject& a = box("a", {0, 0, 2});
        GameObject::instantiate(a).transform().setPosition({0, 0, 4});
        EXPECT_EQ(physics.colliderCount(), 2u);
        EXPECT_EQ(physics.shapes().liveShapeCount(), 1u);
        EXPECT_EQ(hitName(), "a");
    }
    EXPECT_EQ(Physics::colliderCount(), 0u);
    PhysicsModule next;
    EXPECT_EQ(next.shapes().liveShapeCount(), 0u);
    EXPECT_EQ(hitName(), "none");  // the earlier module's colliders are not in this one
    t.frames(1);
}

// After a change of every part (a model fitted), the placements follow over the frames' ends
// (the module's endFrame, a slice each) and a ray then finds the parts where they now stand;
// a ray before that catches up itself.
TEST(MeshCollider, PlacementsPreparedAheadAreFollowedByRaysBeforeAndAfter) {
    testing_support::TestEngine t;
    PhysicsModule physics;
    GameObject& model = GameObject::create("model");
    for (int i = 0; i < 2000; ++i) box("part" + std::to_string(i), {3.0f * static_cast<float>(i), 0, 0}, &model);
    EXPECT_EQ(hitName({30, 0, -10}), "part10");
    model.transform().setLocalScale(glm::vec3(2.0f));  // part 10 now at x = 60
    physics.prepareAhead();
    physics.endFrame();
    EXPECT_TRUE(physics.preparingAhead());
    EXPECT_EQ(hitName({60, 0, -10}), "part10") << "a ray while preparing";
    model.transform().setLocalScale(glm::vec3(0.5f));  // part 10 at x = 15
    physics.prepareAhead();
    int frames = 0;
    const auto most = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (; physics.preparingAhead() && std::chrono::steady_clock::now() < most; ++frames) {
        physics.endFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // frames apart: the worker builds meanwhile
    }
    EXPECT_FALSE(physics.preparingAhead());
    EXPECT_GT(frames, 1) << "more than one frame's end";
    EXPECT_EQ(hitName({15, 0, -10}), "part10");
    EXPECT_EQ(hitName({30, 0, -10}), "part20");
}
