/*
 * Turns screen positions into world-space rays and checks them against results reached another
 * way: a physics raycast into a cube, or glm's own projection of known points. The tests start
 * from one camera at z = 5 that looks at the origin, with y on the screen counted upwards. The
 * last test passes input that has no answer and looks for the reason in the log, which is why the
 * fixture empties the log history before each test.
 */
#include "engine/render/Ray.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/physics/CollisionShape.h"
#include "engine/physics/PhysicsWorld.h"
#include "Cube.h"

namespace {

using engine::screenPointToRay;

const glm::vec2 kScreen{800.0f, 600.0f};
const glm::mat4 kView = glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
const glm::mat4 kPerspective = glm::perspective(glm::radians(60.0f), kScreen.x / kScreen.y, 0.1f, 100.0f);

// Takes away the part of toPoint that lies along the ray and measures the rest, which is right
// only for a unit direction. The line runs both ways, so a point behind the origin also gives 0
// and the caller must check the side.
float distanceToLine(const engine::Ray& ray, const glm::vec3& point) {
    const glm::vec3 toPoint = point - ray.origin;
    return glm::length(toPoint - ray.direction * glm::dot(toPoint, ray.direction));
}

class RayTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::setEcho(false);
        engine::Log::clearHistory();
    }
};

TEST_F(RayTest, CentreOfAPerspectiveCameraHitsTheObjectInFront) {
    physics_test::Cube cube;
    engine::PhysicsWorld world;
    world.addCollider(engine::CollisionShape::create(cube.positions, cube.indices), glm::mat4(1.0f), 42);

    const engine::Ray ray = screenPointToRay(kScreen * 0.5f, kScreen, kView, kPerspective);
    EXPECT_NEAR(ray.origin.z, 5.0f - 0.1f, 1e-4f) << "starts on the near plane";
    const auto hit = world.raycast(ray);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->userId, 42u);
    EXPECT_NEAR(hit->point.z, 0.5f, 1e-4f);
}

TEST_F(RayTest, RayThroughTheProjectionOfAPointPassesThroughIt) {
    const glm::vec4 viewport(0, 0, kScreen.x, kScreen.y);
    // With the infinite far plane a depth of 1 has no finite world point, so a ray built by
    // unprojecting that depth breaks here. Orthographic rays are parallel, so there the origin has
    // to move with the pixel.
    const struct {
        const char* name;
        glm::mat4 view;
        glm::mat4 proj;
    } cameras[] = {
        {"perspective", kView, kPerspective},
        {"infinite far plane", kView, glm::infinitePerspective(glm::radians(60.0f), kScreen.x / kScreen.y, 0.1f)},
        {"orthographic", kView, glm::ortho(-4.0f, 4.0f, -3.0f, 3.0f, 0.1f, 100.0f)},
        {"turned camera", glm::lookAt(glm::vec3(3, 4, -2), glm::vec3(0, 1, 0), glm::vec3(0, 1, 0)), kPerspective},
    };
    const glm::vec3 points[] = {{0, 0, 0}, {1.0f, 0.5f, -0.25f}, {-1.5f, -1.0f, 0.5f}};
    for (const auto& camera : cameras) {
        for (const glm::vec3& point : points) {
            SCOPED_TRACE(camera.name);
            const glm::vec3 screen = glm::project(point, camera.view, camera.proj, viewport);
            const engine::Ray ray = screenPointToRay(glm::vec2(screen), kScreen, camera.view, camera.proj);
            EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
            EXPECT_LT(distanceToLine(ray, point), 1e-3f);
            EXPECT_GT(glm::dot(point - ray.origin, ray.direction), 0.0f) << "the point is ahead, not behind";
        }
    }
}

TEST_F(RayTest, BottomLeftOfTheScreenIsDownAndLeft) {
    const engine::Ray ray = screenPointToRay({0.0f, 0.0f}, kScreen, kView, kPerspective);
    // Before scaling to unit length the corner direction is about (-0.77, -0.58, -1): tan 30° for
    // y, times 4/3 for x.
    EXPECT_LT(ray.direction.x, 0.0f);
    EXPECT_LT(ray.direction.y, 0.0f);
    EXPECT_LT(ray.direction.z, 0.0f);
}

TEST_F(RayTest, UnusableInputGivesTheCameraForwardRayAndSaysWhy) {
    const struct {
        const char* name;
        glm::vec2 screen;
        glm::mat4 proj;
        const char* logged;
    } cases[] = {
        {"empty screen", {0.0f, 600.0f}, kPerspective, "is empty"},
        {"singular projection", kScreen, glm::mat4(0.0f), "cannot be inverted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp clears once per test, not per case; without this an earlier case's message could
        // satisfy a later one.
        engine::Log::clearHistory();
        const engine::Ray ray = screenPointToRay({10.0f, 10.0f}, c.screen, kView, c.proj);
        // The fallback starts at the eye, z = 5, not at 4.9 on the near plane.
        EXPECT_NEAR(ray.origin.z, 5.0f, 1e-5f);
        EXPECT_NEAR(ray.direction.z, -1.0f, 1e-5f);
        EXPECT_TRUE(engine::Log::contains(c.logged));
    }
}

}  // namespace
