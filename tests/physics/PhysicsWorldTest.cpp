/*
 * Checks what a physics world's ray casts report after colliders are added, moved, scaled, hidden
 * or removed. Tests place unit cubes or flat plates at known depths on the -z axis, change the
 * world, cast a ray and compare the hit with values worked out by hand. The fixture holds one
 * shape and a world with two cubes; tests that need another layout build their own world and often
 * reuse that shape. Later tests look at when the search structures get built: per shape when a ray
 * first reaches it, and for the whole world in slices through commitSlice. There, repeated calls,
 * further changes and ray casts are interleaved on purpose, so the order of the lines is part of
 * the test.
 */
#include "engine/physics/PhysicsWorld.h"

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/physics/CollisionShape.h"
#include "engine/physics/CollisionShapeCache.h"
#include "Cube.h"

namespace {

using engine::CollisionShape;
using engine::PhysicsWorld;
using engine::Ray;

// User ids are chosen by the caller and come back in a hit. They are separate from the collider id
// that addCollider returns.
constexpr std::uint64_t kNear = 1;  // cube at z = -5
constexpr std::uint64_t kFar = 2;   // cube at z = -10

glm::mat4 at(float x, float y, float z) {
    return glm::translate(glm::mat4(1.0f), {x, y, z});
}

// Compares each component with a tolerance of 1e-4, since points and normals come out of float
// matrix work. The label tells a point failure from a normal failure.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

// Two cubes on the -z axis seen from the origin: the near one hides the far one.
class PhysicsWorldTest : public ::testing::Test {
protected:
    // Runs before each fixture test. Clearing the history matters to tests that search the log,
    // which would otherwise match a message left by an earlier test. If the shape is null, the
    // ASSERT makes GoogleTest skip the test body.
    void SetUp() override {
        engine::Log::setEcho(false);
        engine::Log::clearHistory();
        physics_test::Cube cube;
        shape = CollisionShape::create(cube.positions, cube.indices);
        ASSERT_NE(shape, nullptr);
        nearId = world.addCollider(shape, at(0, 0, -5), kNear);
        farId = world.addCollider(shape, at(0, 0, -10), kFar);
    }

    std::shared_ptr<const CollisionShape> shape;
    PhysicsWorld world;
    int nearId = -1;
    int farId = -1;
};

// One row of the table: change is applied to a world holding the near and far cubes, then ray is
// cast. An empty expectedUser means a miss, and expectedDistance is then not looked at.
struct WorldCase {
    const char* name;
    // Returns void because the ASSERT macros need that. A failed ASSERT inside it leaves only the
    // lambda, so the ray for that case is still cast and checked.
    std::function<void(PhysicsWorld&, int nearId, int farId)> change;
    Ray ray;
    std::optional<std::uint64_t> expectedUser;
    float expectedDistance;
};

// Points along -z, through the centres of both cubes. A cube reaches 0.5 from its centre, so the
// fronts lie at distances 4.5 and 9.5.
const Ray kDown{{0, 0, 0}, {0, 0, -1}};
const auto kNothing = [](PhysicsWorld&, int, int) {};

TEST_F(PhysicsWorldTest, ChangesAreFollowedByTheNextRayCast) {
    const WorldCase cases[] = {
        {"nearest of two", kNothing, kDown, kNear, 4.5f},
        {"unnormalised direction still reports distance", kNothing, {{0, 0, 0}, {0, 0, -8}}, kNear, 4.5f},
        {"nearest of two, added last", [](PhysicsWorld& w, int n, int) {
             // The near cube comes back after the far one, so an answer that went by insertion
             // order rather than distance would give kFar.
             w.remove(n);
             ASSERT_TRUE(w.raycast(kDown).has_value());  // commit in between
             w.addCollider(CollisionShape::create(physics_test::Cube().positions, physics_test::Cube().indices),
                           at(0, 0, -5), kNear);
         }, kDown, kNear, 4.5f},
        {"inactive ignored", [](PhysicsWorld& w, int n, int) { w.setActive(n, false); }, kDown, kFar, 9.5f},
        {"added inactive ignored", [](PhysicsWorld& w, int, int) {
             // The last argument adds the collider inactive. At z = -2 it would win at distance
             // 1.5 if it were counted.
             w.addCollider(CollisionShape::create(physics_test::Cube().positions, physics_test::Cube().indices),
                           at(0, 0, -2), 3, false);
         }, kDown, kNear, 4.5f},
        {"added inactive, then activated", [](PhysicsWorld& w, int, int) {
             const int id = w.addCollider(
                 CollisionShape::create(physics_test::Cube().positions, physics_test::Cube().indices), at(0, 0, -2), 3, false);
             // This cast makes the world answer once with the new cube inactive, so the activation
             // after it has to reach a world already in use.
             ASSERT_EQ(w.raycast(kDown)->userId, kNear);
             w.setActive(id, true);
         }, kDown, 3u, 1.5f},
        {"reactivated is hit again", [](PhysicsWorld& w, int n, int) {
             w.setActive(n, false);
             // Casting between the two switches makes sure the deactivation took effect; without
             // it the two calls could simply cancel out.
             ASSERT_EQ(w.raycast(kDown)->userId, kFar);
             w.setActive(n, true);
         }, kDown, kNear, 4.5f},
        {"both inactive", [](PhysicsWorld& w, int n, int f) { w.setActive(n, false); w.setActive(f, false); },
         kDown, std::nullopt, 0},
        {"removed ignored", [](PhysicsWorld& w, int n, int) { w.remove(n); }, kDown, kFar, 9.5f},
        {"moved away is not hit at its old place", [](PhysicsWorld& w, int n, int) { w.setTransform(n, at(5, 0, -5)); },
         kDown, kFar, 9.5f},
        {"moved is hit at its new place", [](PhysicsWorld& w, int n, int) { w.setTransform(n, at(5, 0, -3)); },
         {{5, 0, 0}, {0, 0, -1}}, kNear, 2.5f},
        {"moved after a ray cast", [](PhysicsWorld& w, int n, int) {
             // The cast first settles the cube at its old place, so a stale box or transform would
             // show up as 4.5 instead of 2.5.
             ASSERT_EQ(w.raycast(kDown)->userId, kNear);
             w.setTransform(n, at(0, 0, -3));
         }, kDown, kNear, 2.5f},
        {"moved twice before a ray cast", [](PhysicsWorld& w, int n, int) {
             // No ray comes between the moves, so the last one must win: centre -2, front -1.5,
             // distance 1.5.
             w.setTransform(n, at(5, 0, -3));
             w.setTransform(n, at(0, 0, -2));
         }, kDown, kNear, 1.5f},
        {"scaled distance", [](PhysicsWorld& w, int n, int) {
             // Scale applies before the translation, so the cube grows about its own centre. Half
             // its size becomes 1, the front moves to z = -4 and the distance is 4.0.
             w.setTransform(n, glm::scale(at(0, 0, -5), glm::vec3(2.0f)));
         }, kDown, kNear, 4.0f},
        {"zero scale ignored", [](PhysicsWorld& w, int n, int) {
             // A zero scale has no inverse, so no ray can be taken into the shape's own space. The
             // collider is passed over and the far cube answers.
             w.setTransform(n, glm::scale(at(0, 0, -5), glm::vec3(0.0f)));
         }, kDown, kFar, 9.5f},
        {"flattened to a plane ignored", [](PhysicsWorld& w, int n, int) {
             // Only z collapses, which still makes the matrix singular. Were the flat cube
             // counted, the hit would be at distance 5 rather than 9.5.
             w.setTransform(n, glm::scale(at(0, 0, -5), glm::vec3(1.0f, 1.0f, 0.0f)));
         }, kDown, kFar, 9.5f},
        {"non-finite transform ignored", [](PhysicsWorld& w, int n, int) {
             glm::mat4 m = at(0, 0, -5);
             // One NaN is enough: it spreads through matrix products, and comparisons with it are
             // false, so it must not disturb the search for the other cube.
             m[0][0] = std::numeric_limits<float>::quiet_NaN();
             w.setTransform(n, m);
         }, kDown, kFar, 9.5f},
        {"zero scale restored", [](PhysicsWorld& w, int n, int) {
             // The middle cast proves the cube was out of play. The last transform must then bring
             // it back without the collider being added again.
             w.setTransform(n, glm::mat4(0.0f));
             ASSERT_EQ(w.raycast(kDown)->userId, kFar);
             w.setTransform(n, at(0, 0, -5));
         }, kDown, kNear, 4.5f},
        {"inactive stays inactive when moved", [](PhysicsWorld& w, int n, int) {
             // Moving must not switch a collider back on. At z = -3 it would otherwise be hit at
             // 2.5.
             w.setActive(n, false);
             w.setTransform(n, at(0, 0, -3));
         }, kDown, kFar, 9.5f},
        {"moved while inactive, then activated, is hit at its new place", [](PhysicsWorld& w, int n, int) {
             // The cast runs while the cube is hidden, so the world has answered without it. The
             // move made in that state must be remembered until the activation.
             w.setActive(n, false);
             ASSERT_EQ(w.raycast(kDown)->userId, kFar);
             w.setTransform(n, at(5, 0, -3));
             w.setActive(n, true);
         }, {{5, 0, 0}, {0, 0, -1}}, kNear, 2.5f},
        {"miss behind the origin", kNothing, {{0, 0, 0}, {0, 0, 1}}, std::nullopt, 0},
        {"miss beside", kNothing, {{0, 0, 0}, {1, 0, 0}}, std::nullopt, 0},
        {"starting inside a cube hits its far wall", kNothing, {{0, 0, -5}, {0, 0, -1}}, kNear, 0.5f},
    };
    for (const WorldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case keeps one change from leaking into the next. Only the
        // immutable shape is shared.
        PhysicsWorld fresh;
        const int n = fresh.addCollider(shape, at(0, 0, -5), kNear);
        const int f = fresh.addCollider(shape, at(0, 0, -10), kFar);
        c.change(fresh, n, f);
        const auto hit = fresh.raycast(c.ray);
        EXPECT_EQ(hit.has_value(), c.expectedUser.has_value());  // not ASSERT: run every case
        // Both sides are tested because the check above does not stop the test; reading an empty
        // optional here would be undefined.
        if (hit && c.expectedUser) {
            EXPECT_EQ(hit->userId, *c.expectedUser);
            EXPECT_NEAR(hit->distance, c.expectedDistance, 1e-4f);
            // Distance is measured in world units, not in multiples of the given direction. For
            // direction (0, 0, -8) the point is the origin plus (0, 0, -1) * 4.5.
            const glm::vec3 dir = glm::normalize(c.ray.direction);
            expectNear(hit->point, c.ray.origin + dir * c.expectedDistance, "point");
        }
    }
}

TEST_F(PhysicsWorldTest, HitReportsColliderPointNormalAndTriangle) {
    // Aimed off centre, because the middle of a square face lies on the diagonal its two triangles
    // share, where either index would be a fair answer.
    const auto hit = world.raycast({0.25f, -0.25f, 0.0f}, {0.0f, 0.0f, -1.0f});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->colliderId, nearId);
    EXPECT_EQ(hit->userId, kNear);
    expectNear(hit->point, {0.25f, -0.25f, -4.5f}, "point");
    expectNear(hit->normal, {0, 0, 1}, "normal");
    EXPECT_EQ(hit->triangleIndex, 0u);  // first triangle of +z
}

// Each scale here has a negative determinant, which reverses the triangles' winding. A normal
// taken from the winding alone would point into the cube.
TEST_F(PhysicsWorldTest, MirroredAndScaledInstancesHitWithOutwardNormals) {
    const struct {
        const char* name;
        glm::vec3 scale;
        Ray ray;
        float distance;
        glm::vec3 normal;
    } cases[] = {
        {"mirrored in x, from the front", {-1, 1, 1}, {{0.2f, 0.1f, 0}, {0, 0, -1}}, 4.5f, {0, 0, 1}},
        {"mirrored in x, from the side", {-1, 1, 1}, {{10, 0.1f, -5}, {-1, 0, 0}}, 9.5f, {1, 0, 0}},
        {"mirrored in z, from the front", {1, 1, -1}, {{0.2f, 0.1f, 0}, {0, 0, -1}}, 4.5f, {0, 0, 1}},
        {"mirrored in all axes", {-1, -1, -1}, {{0.2f, 0.1f, 0}, {0, 0, -1}}, 4.5f, {0, 0, 1}},
        {"mirrored and stretched", {-2, 1, 3}, {{10, 0.1f, -5}, {-1, 0, 0}}, 9.0f, {1, 0, 0}},
        {"mirrored and stretched, from the front", {-2, 1, 3}, {{0.2f, 0.1f, 0}, {0, 0, -1}}, 3.5f, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsWorld mirrored;
        // For scale (-2, 1, 3) the half sizes are 1 in x and 1.5 in z. A ray from x = 10 therefore
        // travels 9.0, and one from z = 0 travels 3.5.
        mirrored.addCollider(shape, glm::scale(at(0, 0, -5), c.scale), kNear);
        const auto hit = mirrored.raycast(c.ray);
        EXPECT_TRUE(hit.has_value());
        if (!hit) {
            continue;
        }
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
        expectNear(hit->normal, c.normal, "normal");
    }
}

TEST_F(PhysicsWorldTest, NormalOfASlantedFaceUnderNonUniformScaleIsTheInverseTranspose) {
    // Rotate 45 degrees about y, then stretch x by 2: the front face's normal tilts toward z,
    // which the plain matrix would tilt toward x.
    const glm::mat4 m = glm::scale(at(0, 0, -5), glm::vec3(2, 1, 1)) *
                        glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), glm::vec3(0, 1, 0));
    PhysicsWorld slanted;
    slanted.addCollider(shape, m, kNear);
    // The turned cube has an edge facing the ray at x = 0. The small step to the right puts the
    // ray clearly on the +z face.
    const auto hit = slanted.raycast({0.05f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    ASSERT_TRUE(hit.has_value());
    // The 3x3 part leaves out the translation, which must not affect a direction. The result here
    // is about (0.447, 0, 0.894).
    const glm::vec3 expected = glm::normalize(glm::transpose(glm::inverse(glm::mat3(m))) *
                                              glm::vec3(0, 0, 1));  // the +z face is hit first
    expectNear(hit->normal, expected, "normal");
    // Guards the expected value itself: transforming the normal with the plain matrix would give z
    // of about 0.447 and fail.
    EXPECT_GT(expected.z, 0.8f);
}

TEST_F(PhysicsWorldTest, CopiesOfOneMeshShareOneShapeAndHitSeparately) {
    engine::CollisionShapeCache cache;
    const auto mesh = std::make_shared<physics_test::Cube>();
    const engine::MeshTriangles triangles[] = {{mesh->positions, mesh->indices}};
    PhysicsWorld copies;
    // Both calls pass the same mesh pointer and triangles, so the second must return the shape
    // made by the first.
    const auto left = cache.getOrCreate(mesh, triangles);
    const auto right = cache.getOrCreate(mesh, triangles);
    copies.addCollider(left, at(-2, 0, -5), 10);
    copies.addCollider(right, at(2, 0, -5), 11);

    EXPECT_EQ(left, right);
    EXPECT_EQ(cache.liveShapeCount(), 1u);
    EXPECT_EQ(copies.raycast({-2, 0, 0}, {0, 0, -1})->userId, 10u);
    EXPECT_EQ(copies.raycast({2, 0, 0}, {0, 0, -1})->userId, 11u);
    // The cubes cover x from -2.5 to -1.5 and from 1.5 to 2.5, so this ray passes between them.
    EXPECT_FALSE(copies.raycast({0, 0, 0}, {0, 0, -1}).has_value());
}

TEST_F(PhysicsWorldTest, ManyNewShapesArePickedWithoutBuildingThemFirst) {
    constexpr int kSide = 24;
    PhysicsWorld grid;
    physics_test::Cube cube;
    for (int i = 0; i < kSide * kSide; ++i) {
        // Creates a separate shape for each of the 576 cubes, so nothing is shared. Cubes stand 2
        // apart and are 1 wide, which leaves gaps between them.
        grid.addCollider(CollisionShape::create(cube.positions, cube.indices),
                         at(static_cast<float>(i % kSide) * 2.0f, static_cast<float>(i / kSide) * 2.0f, -5),
                         static_cast<std::uint64_t>(100 + i));
    }
    // A step of 37 moves 13 columns on in a grid 24 wide, so the 16 samples are spread over rows
    // and columns.
    for (int i = 0; i < kSide * kSide; i += 37) {
        SCOPED_TRACE(i);
        const auto hit = grid.raycast({static_cast<float>(i % kSide) * 2.0f, static_cast<float>(i / kSide) * 2.0f, 0},
                                      {0, 0, -1});
        // A miss counts as 0, which no cube here carries since ids start at 100. The sample fails
        // without an empty hit being read.
        EXPECT_EQ(hit ? hit->userId : 0u, static_cast<std::uint64_t>(100 + i));
    }
}

// A flat square of n x n unit cells in the xy plane, centred on the origin: 2 n^2 triangles.
std::shared_ptr<const CollisionShape> plate(int n) {
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            positions.emplace_back(static_cast<float>(x) - 0.5f * static_cast<float>(n),
                                   static_cast<float>(y) - 0.5f * static_cast<float>(n), 0.0f);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Vertices run row by row, n + 1 to a row, so c is the one straight above a. With n =
            // 16 the first cell has a = 0, b = 1, c = 17 and gives triangles 0, 1, 18 and 0, 18,
            // 17.
            const auto a = static_cast<std::uint32_t>(y * (n + 1) + x), b = a + 1, c = a + static_cast<std::uint32_t>(n) + 1;
            indices.insert(indices.end(), {a, b, c + 1, a, c + 1, c});
        }
    return CollisionShape::create(positions, indices);
}

TEST_F(PhysicsWorldTest, AHierarchyIsBuiltWhenARayFirstReachesItsBox) {
    // Three plates in a row down the ray, one beside it: each big enough for a hierarchy.
    PhysicsWorld row;
    std::vector<std::shared_ptr<const CollisionShape>> plates;
    const float depths[] = {-5.0f, -10.0f, -15.0f};
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i) {
        plates.push_back(plate(16));
        ids.push_back(row.addCollider(plates.back(), at(0, 0, depths[i]), static_cast<std::uint64_t>(10 + i)));
    }
    plates.push_back(plate(16));
    // This plate covers x from 32 to 48, while the row covers -8 to 8. Rays down the row stay
    // clear of its box, and a ray at x = 20 passes between them.
    row.addCollider(plates.back(), at(40, 0, -5), 20);
    // Brings the world up to date before any ray, so the checks below can tell building the
    // world's own structure from building each shape's.
    row.commit();
    for (const auto& p : plates) {
        ASSERT_TRUE(p->hasHierarchy());
        EXPECT_FALSE(p->isBuilt()) << "the top level alone is built ahead";
    }

    // The first ray gives the nearest hit, as it would with every hierarchy built ahead.
    const auto first = row.raycast({0.25f, 0.25f, 0}, {0, 0, -1});
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->userId, 10u);
    EXPECT_FLOAT_EQ(first->distance, 5.0f);
    EXPECT_TRUE(plates[0]->isBuilt());
    // Nothing is claimed about the two plates behind the first, as whether they get built depends
    // on the order in which boxes are visited.
    EXPECT_FALSE(plates[3]->isBuilt()) << "no ray came near the plate beside the row";

    // Behind a hidden plate the next one answers; the one beside answers its own ray.
    row.setActive(ids[0], false);
    const auto second = row.raycast({0.25f, 0.25f, 0}, {0, 0, -1});
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->userId, 11u);
    EXPECT_FLOAT_EQ(second->distance, 10.0f);
    const auto beside = row.raycast({40.25f, 0.25f, 0}, {0, 0, -2});
    ASSERT_TRUE(beside.has_value());
    EXPECT_EQ(beside->userId, 20u);
    EXPECT_TRUE(plates[3]->isBuilt());
    // Past the plates' edge nothing is hit, built or not.
    EXPECT_FALSE(row.raycast({20.0f, 0.25f, 0}, {0, 0, -1}).has_value());
}

TEST_F(PhysicsWorldTest, UnknownIdsAndBadInputChangeNothingAndSayWhy) {
    // The near cube really goes here, so the calls that follow use an id that was once valid, then
    // one that never was.
    EXPECT_TRUE(world.remove(nearId));
    EXPECT_FALSE(world.remove(nearId));
    EXPECT_FALSE(world.setActive(nearId, true));
    EXPECT_FALSE(world.setTransform(12345, at(0, 0, -5)));
    EXPECT_TRUE(engine::Log::contains("[PhysicsWorld:remove] No collider"));
    EXPECT_TRUE(engine::Log::contains("[PhysicsWorld:setTransform] No collider 12345"));
    EXPECT_EQ(world.raycast(kDown)->userId, kFar);

    // A null shape yields -1, the same value the fixture uses for an id not yet set, and the
    // collider count must not grow.
    EXPECT_EQ(world.addCollider(nullptr, at(0, 0, 0), 3), -1);
    EXPECT_TRUE(engine::Log::contains("[PhysicsWorld:addCollider] No shape"));
    EXPECT_EQ(world.colliderCount(), 1u);

    // A zero direction cannot be normalised, and a NaN one gives no usable distance. Both must end
    // as a miss.
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, 0, 0}).has_value());
    EXPECT_FALSE(world.raycast({0, 0, 0}, {0, std::numeric_limits<float>::quiet_NaN(), -1}).has_value());
    EXPECT_TRUE(engine::Log::contains("[PhysicsWorld:raycast] Ray with origin"));
}

TEST_F(PhysicsWorldTest, IdsAreNotReusedAfterRemoval) {
    world.remove(farId);
    const int again = world.addCollider(shape, at(0, 0, -10), kFar);
    EXPECT_NE(again, farId);
    EXPECT_FALSE(world.setActive(farId, false));  // the stale id does not reach the new collider
    EXPECT_TRUE(world.contains(again));
}

// Cutting planes: the ray meets only what lies on the kept side of all of them, passing over
// hits on the side cut away to the next one behind (a tap through a cut reaches the inner part).
TEST_F(PhysicsWorldTest, CuttingPlanesLetTheRayMeetOnlyTheKeptSide) {
    struct Case {
        const char* name;
        // Each plane is a normal in xyz and an offset in w; a point is kept where dot(normal,
        // point) + w is positive. So (0, 0, -1, -6) keeps z below -6, which removes the near cube,
        // and (0, 0, -1, -5) removes only its front half.
        std::vector<glm::vec4> keep;
        std::optional<std::uint64_t> user;
        float distance;
    };
    const Case cases[] = {
        {"no plane", {}, kNear, 4.5f},
        {"near cube cut away whole: the far one behind", {{0, 0, -1, -6}}, kFar, 9.5f},
        {"near cube cut through: its inner back face", {{0, 0, -1, -5}}, kNear, 5.5f},
        {"plane beyond both keeps both", {{0, 0, 1, 12}}, kNear, 4.5f},
        {"normal of any length", {{0, 0, -4, -24}}, kFar, 9.5f},
        {"slab between the cubes: nothing kept there", {{0, 0, -1, -6}, {0, 0, 1, 7}}, std::nullopt, 0.0f},
        {"everything along the ray cut away", {{0, 0, 1, -1}}, std::nullopt, 0.0f},
        {"along a plane on its kept side", {{1, 0, 0, 1}}, kNear, 4.5f},
        {"along a plane on its cut side", {{1, 0, 0, -1}}, std::nullopt, 0.0f},
        {"an unusable plane is no cut", {{0, 0, 0, -1}}, kNear, 4.5f},
    };
    for (const Case& c : cases) {
        const auto hit = world.raycast(glm::vec3(0.0f), glm::vec3(0, 0, -1), c.keep);
        // Stops at the first mismatch, unlike the table test above. Past this line a hit also
        // means that c.user holds a value, so reading it is sound.
        ASSERT_EQ(hit.has_value(), c.user.has_value()) << c.name;
        if (!hit) continue;
        EXPECT_EQ(hit->userId, *c.user) << c.name;
        EXPECT_NEAR(hit->distance, c.distance, 1e-4f) << c.name;
    }
}

}  // namespace

// The top level brought up to date a slice at a time and built on a worker: what a ray finds
// afterwards is what a commit at once would give, whatever changed on the way.
TEST(PhysicsWorldSlices, AGatheredTopLevelAnswersAsACommittedOneAndFollowsLaterChanges) {
    engine::Log::setEcho(false);
    physics_test::Cube cube;
    const auto shape = CollisionShape::create(cube.positions, cube.indices);
    ASSERT_NE(shape, nullptr);
    PhysicsWorld world;
    // A row of 1,000 cubes along x, 3 apart, at z = -5.
    std::vector<int> ids;
    // Cube i stands at x = 3i with user id 100 + i, so the position of a ray tells which id to
    // expect.
    for (int i = 0; i < 1000; ++i) ids.push_back(world.addCollider(shape, at(3.0f * static_cast<float>(i), 0, -5), 100u + static_cast<unsigned>(i)));
    // A deadline already passed leaves each commitSlice call no time beyond its minimum share of
    // work.
    const auto past = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    // Reads the world by reference, so each call sees the changes made up to then. A miss stays an
    // empty optional and cannot be mistaken for an id.
    const auto userAt = [&](float x) {
        const auto hit = world.raycast(Ray{{x, 0, 0}, {0, 0, -1}});
        return hit ? std::optional<std::uint64_t>(hit->userId) : std::nullopt;
    };

    // Out of time at once: each call gathers a slice, so it takes several.
    int calls = 1;
    while (!world.commitSlice(past)) ++calls;
    // 1000 / 64 is 15 in whole numbers, while 1,000 colliders need 16 slices, so the count must be
    // above 15.
    EXPECT_GT(calls, 1000 / 64) << "gathered in slices of 64, then the build awaited";
    EXPECT_EQ(userAt(3.0f * 700), 800u);
    EXPECT_EQ(userAt(1.5f), std::nullopt);  // between two cubes
    EXPECT_TRUE(world.commitSlice(past)) << "nothing left to do";

    // A change while gathering drops what was gathered; the next ray cast applies it.
    world.setTransform(ids[10], at(1.5f, 0, -5));
    // False shows that gathering has begun but is not finished, which is the state the next move
    // has to interrupt.
    EXPECT_FALSE(world.commitSlice(past));
    world.setTransform(ids[20], at(-30, 0, -5));
    // True after a single call, though a full gather took more than 15 calls above. The casts
    // below show that both moves still take effect.
    EXPECT_TRUE(world.commitSlice(past));
    EXPECT_EQ(userAt(1.5f), 110u);
    EXPECT_EQ(userAt(-30), 120u);
    // Cube 20 stood at x = 60 before its move, so its old place must now be empty.
    EXPECT_EQ(userAt(60), std::nullopt);

    // Changes while the worker builds, and a ray right after: it waits for the build and
    // applies them.
    world.setActive(ids[30], false);
    while (!world.commitSlice(std::chrono::steady_clock::now() + std::chrono::seconds(5))) {}
    // Cube 40 stood at x = 120 and cube 50 at x = 150. Both change after the slices were finished,
    // so the gathered data still has them in their old state.
    world.remove(ids[40]);
    world.setTransform(ids[50], at(-60, 0, -5));
    EXPECT_EQ(userAt(90), std::nullopt);
    EXPECT_EQ(userAt(120), std::nullopt);
    EXPECT_EQ(userAt(-60), 150u);
    // The last cube was never touched, which shows that late changes do not disturb the rest of
    // the row.
    EXPECT_EQ(userAt(3.0f * 999), 1099u);
    // A world dropped while its build runs waits for it.
    world.setTransform(ids[60], at(-90, 0, -5));
    // Nothing is cast after this loop: the world goes out of scope right away, and its destructor
    // has to cope with work handed to the worker.
    while (!world.commitSlice(std::chrono::steady_clock::now() + std::chrono::seconds(5))) {}
}
