#include "engine/physics/CollisionShape.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/physics/CollisionShapeCache.h"
#include "engine/physics/PhysicsWorld.h"
#include "Cube.h"

namespace {

using engine::CollisionShape;
using engine::CollisionShapeCache;
using engine::MeshTriangles;
using engine::PhysicsWorld;
using physics_test::Cube;

class CollisionShapeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::setEcho(false);
        engine::Log::clearHistory();
    }
    Cube cube;
};

TEST_F(CollisionShapeTest, SeveralPrimitivesAreOneShapeWithRunningTriangleIndices) {
    // Split the cube: faces +z, -z, +x in the first primitive, -x, +y, -y in the second.
    const std::vector<std::uint32_t> first(cube.indices.begin(), cube.indices.begin() + 18);
    const std::vector<std::uint32_t> second(cube.indices.begin() + 18, cube.indices.end());
    const MeshTriangles primitives[] = {{cube.positions, first}, {cube.positions, second}};
    const auto shape = CollisionShape::create(primitives);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->triangleCount(), 12u);
    EXPECT_EQ(shape->vertexCount(), 16u);

    PhysicsWorld world;
    world.addCollider(shape, glm::mat4(1.0f), 7);
    // From above onto +y, on the side of its first triangle (2, 6, 7): global index 8.
    const auto hit = world.raycast({-0.25f, 10.0f, 0.25f}, {0.0f, -1.0f, 0.0f});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->triangleIndex, 8u);
    EXPECT_FLOAT_EQ(hit->distance, 9.5f);
    // From in front onto +z, second triangle of the first primitive.
    const auto front = world.raycast({-0.25f, 0.25f, 10.0f}, {0.0f, 0.0f, -1.0f});
    ASSERT_TRUE(front.has_value());
    EXPECT_EQ(front->triangleIndex, 1u);
}

TEST_F(CollisionShapeTest, ArraysGivenWithTheirOwnerAreUsedInPlaceAndHitAsCopiesAre) {
    // The cube's -x, +y, -y faces first, then +z, -z, +x: triangle numbers run over both.
    auto mesh = std::make_shared<Cube>();
    mesh->positions.reserve(mesh->positions.size() + 1);  // the spare vertex the ray casts may read
    const std::span<const std::uint32_t> all(mesh->indices);
    for (const bool shared : {false, true}) {
        const MeshTriangles primitives[] = {{mesh->positions, all.subspan(18), shared}, {mesh->positions, all.first(18), shared}};
        auto shape = CollisionShape::create(primitives, mesh);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->sharesData(), shared);
        EXPECT_EQ(shape->triangleCount(), 12u);
        PhysicsWorld world;
        world.addCollider(shape, glm::mat4(1.0f), 7);
        const std::weak_ptr<const Cube> owner = mesh;
        if (shared) mesh.reset();  // the shape keeps what it reads alive
        // From above onto +y, its first triangle (2, 6, 7): number 2 of the first primitive.
        const auto top = world.raycast({-0.25f, 10.0f, 0.25f}, {0.0f, -1.0f, 0.0f});
        ASSERT_TRUE(top.has_value()) << shared;
        EXPECT_EQ(top->triangleIndex, 2u) << shared;
        EXPECT_FLOAT_EQ(top->distance, 9.5f);
        // From in front onto +z: the second triangle of the second primitive.
        const auto front = world.raycast({-0.25f, 0.25f, 10.0f}, {0.0f, 0.0f, -1.0f});
        ASSERT_TRUE(front.has_value()) << shared;
        EXPECT_EQ(front->triangleIndex, 7u) << shared;
        EXPECT_FALSE(owner.expired());
    }
}

TEST_F(CollisionShapeTest, SmallShapesTestedTriangleByTriangleHitAsHierarchiesDo) {
    // A square grid of n x n cells, two triangles a cell, in the z = 0 plane at depth 5 below the
    // rays; 15 cells a side stay under the hierarchy's threshold, 17 go over it.
    for (const int n : {15, 17}) {
        for (const bool shared : {false, true}) {
            SCOPED_TRACE(std::to_string(n) + (shared ? " shared" : " copied"));
            auto grid = std::make_shared<Cube>();
            grid->positions.clear();
            grid->indices.clear();
            for (int y = 0; y <= n; ++y)
                for (int x = 0; x <= n; ++x) grid->positions.emplace_back(static_cast<float>(x), static_cast<float>(y), 0.0f);
            grid->positions.reserve(grid->positions.size() + 1);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    const auto a = static_cast<std::uint32_t>(y * (n + 1) + x), b = a + 1, c = a + static_cast<std::uint32_t>(n) + 1;
                    grid->indices.insert(grid->indices.end(), {a, b, c + 1, a, c + 1, c});
                }
            const MeshTriangles primitive[] = {{grid->positions, grid->indices, shared}};
            const auto shape = CollisionShape::create(primitive, grid);
            ASSERT_NE(shape, nullptr);
            EXPECT_EQ(shape->hasHierarchy(), n * n * 2 >= static_cast<int>(CollisionShape::kHierarchyTriangles));
            EXPECT_EQ(shape->sharesData(), shared);
            PhysicsWorld world;
            world.addCollider(shape, glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, -5.0f)), 1);
            // Inside a cell, below its diagonal (first triangle) and above it (second).
            const struct {
                glm::vec2 at;
                std::uint32_t triangle;
            } inside[] = {{{3.7f, 2.2f}, 2u * (2u * static_cast<std::uint32_t>(n) + 3u)},
                          {{3.2f, 2.7f}, 2u * (2u * static_cast<std::uint32_t>(n) + 3u) + 1u}};
            for (const auto& c : inside) {
                const auto hit = world.raycast({c.at, 0.0f}, {0.0f, 0.0f, -1.0f});
                ASSERT_TRUE(hit.has_value());
                EXPECT_EQ(hit->triangleIndex, c.triangle);
                EXPECT_FLOAT_EQ(hit->distance, 5.0f);
                EXPECT_NEAR(std::abs(hit->normal.z), 1.0f, 1e-6f);
            }
            // Exactly on an edge, on a diagonal and on a corner shared by six triangles: never through.
            for (const glm::vec2 at : {glm::vec2(4.0f, 2.5f), glm::vec2(2.5f, 2.5f), glm::vec2(5.0f, 5.0f)}) {
                const auto hit = world.raycast({at, 0.0f}, {0.0f, 0.0f, -1.0f});
                ASSERT_TRUE(hit.has_value()) << at.x << ", " << at.y;
                EXPECT_FLOAT_EQ(hit->distance, 5.0f);
            }
            // Beside the grid, and from below (the back face is hit as well).
            EXPECT_FALSE(world.raycast({-0.5f, 2.0f, 0.0f}, {0.0f, 0.0f, -1.0f}).has_value());
            const auto below = world.raycast({1.5f, 1.2f, -9.0f}, {0.0f, 0.0f, 1.0f});
            ASSERT_TRUE(below.has_value());
            EXPECT_FLOAT_EQ(below->distance, 4.0f);
        }
    }
}

TEST_F(CollisionShapeTest, InvalidTrianglesBuildNoShapeAndSayWhy) {
    const std::vector<std::uint32_t> ragged = {0, 1, 2, 3};
    const std::vector<std::uint32_t> outOfRange = {0, 1, 8};
    const struct {
        const char* name;
        std::vector<MeshTriangles> primitives;
    } cases[] = {
        {"index count not a multiple of 3", {{cube.positions, ragged}}},
        {"index past the last vertex", {{cube.positions, outOfRange}}},
        // 8 would be a vertex of the merged shape, but not of the primitive that names it.
        {"index past its own primitive", {{cube.positions, cube.indices}, {cube.positions, outOfRange}}},
    };
    for (const auto& c : cases) {
        engine::Log::clearHistory();
        EXPECT_EQ(CollisionShape::create(c.primitives), nullptr) << c.name;
        EXPECT_TRUE(engine::Log::contains("no collider is built")) << c.name;
    }
}

TEST_F(CollisionShapeTest, MeshWithoutTrianglesIsNeverHit) {
    const auto shape = CollisionShape::create(cube.positions, {});
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->triangleCount(), 0u);
    PhysicsWorld world;
    EXPECT_GT(world.addCollider(shape, glm::mat4(1.0f), 1), 0);
    EXPECT_FALSE(world.raycast({0.0f, 0.0f, 5.0f}, {0.0f, 0.0f, -1.0f}).has_value());
}

TEST_F(CollisionShapeTest, CacheBuildsOncePerMeshAndReleasesWhenUnused) {
    CollisionShapeCache cache;
    const auto meshA = std::make_shared<Cube>();
    const auto meshB = std::make_shared<Cube>();
    const MeshTriangles triangles[] = {{cube.positions, cube.indices}};

    auto a1 = cache.getOrCreate(meshA, triangles);
    auto a2 = cache.getOrCreate(meshA, triangles);
    auto b = cache.getOrCreate(meshB, triangles);
    ASSERT_NE(a1, nullptr);
    EXPECT_EQ(a1, a2);
    EXPECT_NE(a1, b);
    EXPECT_EQ(cache.liveShapeCount(), 2u);

    PhysicsWorld world;
    const int collider = world.addCollider(a1, glm::mat4(1.0f), 1);
    const std::weak_ptr<const CollisionShape> watch = a1;
    a1.reset();
    a2.reset();
    EXPECT_FALSE(watch.expired()) << "the collider still uses the shape";
    EXPECT_EQ(cache.getOrCreate(meshA, triangles), watch.lock());

    world.remove(collider);
    EXPECT_TRUE(watch.expired()) << "no collider uses the shape any more";
    EXPECT_EQ(cache.liveShapeCount(), 1u);
}

TEST_F(CollisionShapeTest, CacheNeverHandsOutTheShapeOfDestroyedMeshDataAtTheSameAddress) {
    CollisionShapeCache cache;
    static const int meshBytes = 0;  // both keys point here, as reused memory would
    const MeshTriangles triangles[] = {{cube.positions, cube.indices}};

    std::shared_ptr<const CollisionShape> oldShape;
    {
        const std::shared_ptr<const void> oldMesh(std::make_shared<int>(1), &meshBytes);
        oldShape = cache.getOrCreate(oldMesh, triangles);
    }
    // The old mesh data is gone while its shape lives on (as in a collider not yet removed).
    const std::shared_ptr<const void> newMesh(std::make_shared<int>(2), &meshBytes);
    const auto newShape = cache.getOrCreate(newMesh, triangles);
    ASSERT_NE(newShape, nullptr);
    EXPECT_NE(newShape, oldShape);
}

TEST_F(CollisionShapeTest, CacheWithoutKeySaysWhatToPass) {
    CollisionShapeCache cache;
    const MeshTriangles triangles[] = {{cube.positions, cube.indices}};
    EXPECT_EQ(cache.getOrCreate(nullptr, triangles), nullptr);
    EXPECT_TRUE(engine::Log::contains("[CollisionShapeCache:getOrCreate] No mesh data"));
}

}  // namespace
