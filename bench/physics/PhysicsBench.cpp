// Picking on 2M triangles in 20,000 parts, three ways:
//   Instanced: ours. One Embree BVH per part mesh, a top level of instances (PhysicsWorld).
//   Flat:      one Embree BVH of all triangles in world space (no copies, no moves: a bound).
//   Bullet:    a btBvhTriangleMeshShape per part in a btCollisionWorld, rayTest.
// Build = every structure a viewer needs before its first tap; Ray = one nearest-hit query.
// Run with --benchmark_repetitions and read the medians.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <malloc.h>

#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <embree3/rtcore.h>
#include <glm/vec4.hpp>

#include "engine/core/Log.h"
#include "engine/physics/CollisionShape.h"
#include "engine/physics/EmbreeDevice.h"
#include "engine/physics/PhysicsWorld.h"
#include "SyntheticModel.h"

namespace {

using physics_bench::SyntheticModel;
using Clock = std::chrono::steady_clock;

constexpr float kBulletRayLength = 1.0e5f;  // Bullet needs an end point; far past the model

// ---- Instanced (ours) ----

std::unique_ptr<engine::PhysicsWorld> buildInstanced(const SyntheticModel& model) {
    auto world = std::make_unique<engine::PhysicsWorld>();
    for (std::size_t i = 0; i < model.parts.size(); ++i) {
        const auto& part = model.parts[i];
        world->addCollider(engine::CollisionShape::create(part.positions, part.indices), part.world, i);
    }
    world->commit();
    return world;
}

std::optional<std::uint64_t> pickInstanced(const engine::PhysicsWorld& world, const engine::Ray& ray) {
    const auto hit = world.raycast(ray);
    return hit ? std::optional<std::uint64_t>(hit->userId) : std::nullopt;
}

// ---- Flat Embree ----

bool countEmbreeBytes(void* userPtr, ssize_t bytes, bool /*post*/);

struct FlatEmbree {
    RTCDevice device = nullptr;
    RTCScene scene = nullptr;

    explicit FlatEmbree(const SyntheticModel& model) {
        device = rtcNewDevice(nullptr);
        rtcSetDeviceMemoryMonitorFunction(device, countEmbreeBytes, nullptr);
        scene = rtcNewScene(device);
        rtcSetSceneFlags(scene, RTC_SCENE_FLAG_ROBUST);
        rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_MEDIUM);
        std::size_t vertexCount = 0;
        for (const auto& part : model.parts) {
            vertexCount += part.positions.size();
        }
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), vertexCount));
        auto* indices = static_cast<std::uint32_t*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(std::uint32_t), model.triangleCount()));
        std::uint32_t base = 0;
        for (const auto& part : model.parts) {
            for (const glm::vec3& p : part.positions) {
                const glm::vec4 w = part.world * glm::vec4(p, 1.0f);
                *vertices++ = w.x;
                *vertices++ = w.y;
                *vertices++ = w.z;
            }
            for (std::uint32_t index : part.indices) {
                *indices++ = base + index;
            }
            base += static_cast<std::uint32_t>(part.positions.size());
        }
        rtcCommitGeometry(geometry);
        rtcAttachGeometry(scene, geometry);
        rtcReleaseGeometry(geometry);
        rtcCommitScene(scene);
    }
    ~FlatEmbree() {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }
    FlatEmbree(const FlatEmbree&) = delete;
    FlatEmbree& operator=(const FlatEmbree&) = delete;

    std::optional<std::uint64_t> pick(const engine::Ray& ray) const {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit query{};
        query.ray.org_x = ray.origin.x;
        query.ray.org_y = ray.origin.y;
        query.ray.org_z = ray.origin.z;
        query.ray.dir_x = ray.direction.x;
        query.ray.dir_y = ray.direction.y;
        query.ray.dir_z = ray.direction.z;
        query.ray.tfar = std::numeric_limits<float>::infinity();
        query.ray.mask = 0xFFFFFFFFu;
        query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &context, &query);
        if (query.hit.geomID == RTC_INVALID_GEOMETRY_ID) {
            return std::nullopt;
        }
        return query.hit.primID / (2 * SyntheticModel::kSegments * 2);  // 100 triangles a part
    }
};

// ---- Bullet ----

struct BulletWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &configuration};
    std::vector<std::unique_ptr<btTriangleIndexVertexArray>> meshes;
    std::vector<std::unique_ptr<btBvhTriangleMeshShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;

    explicit BulletWorld(const SyntheticModel& model) {
        const std::size_t count = model.parts.size();
        meshes.reserve(count);
        shapes.reserve(count);
        objects.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const auto& part = model.parts[i];
            // Bullet reads the part's arrays in place (it takes non-const pointers, writes nothing).
            auto mesh = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(part.indices.size() / 3),
                reinterpret_cast<int*>(const_cast<std::uint32_t*>(part.indices.data())),
                static_cast<int>(3 * sizeof(std::uint32_t)), static_cast<int>(part.positions.size()),
                const_cast<btScalar*>(&part.positions[0].x), static_cast<int>(sizeof(glm::vec3)));
            auto shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
            auto object = std::make_unique<btCollisionObject>();
            btTransform transform;
            transform.setFromOpenGLMatrix(&part.world[0][0]);
            object->setWorldTransform(transform);
            object->setCollisionShape(shape.get());
            object->setUserIndex(static_cast<int>(i));
            world.addCollisionObject(object.get());
            meshes.push_back(std::move(mesh));
            shapes.push_back(std::move(shape));
            objects.push_back(std::move(object));
        }
        world.updateAabbs();
    }
    ~BulletWorld() {
        for (auto& object : objects) {
            world.removeCollisionObject(object.get());
        }
    }
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    std::optional<std::uint64_t> pick(const engine::Ray& ray) const {
        const btVector3 from(ray.origin.x, ray.origin.y, ray.origin.z);
        const btVector3 to = from + btVector3(ray.direction.x, ray.direction.y, ray.direction.z) * kBulletRayLength;
        btCollisionWorld::ClosestRayResultCallback result(from, to);
        world.rayTest(from, to, result);
        if (!result.hasHit()) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(result.m_collisionObject->getUserIndex());
    }
};

// ---- Build benchmarks: manual time, so tearing down the previous world is not counted ----

// Heap in use through malloc (Bullet, our containers, Embree's small blocks).
double heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Everything an Embree device holds, as its memory monitor reports it; it overlaps heapBytes
// where Embree allocates through malloc, and adds the large blocks it maps itself.
std::atomic<long long> embreeBytes{0};

bool countEmbreeBytes(void* /*userPtr*/, ssize_t bytes, bool /*post*/) {
    embreeBytes += bytes;
    return true;
}

template <typename Build>
void runBuild(benchmark::State& state, Build build) {
    const SyntheticModel& model = SyntheticModel::get();
    double memory = 0.0;
    double embree = 0.0;
    for (auto _ : state) {
        const double before = heapBytes();
        const long long embreeBefore = embreeBytes;
        const auto start = Clock::now();
        auto built = build(model);
        benchmark::DoNotOptimize(built.get());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        memory = heapBytes() - before;
        embree = static_cast<double>(embreeBytes - embreeBefore);
    }
    state.counters["triangles"] = static_cast<double>(model.triangleCount());
    state.counters["parts"] = static_cast<double>(model.parts.size());
    state.counters["heap"] = benchmark::Counter(memory, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["embree"] = benchmark::Counter(embree, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

void BM_Build_Instanced(benchmark::State& state) {
    runBuild(state, buildInstanced);
}
void BM_Build_Flat(benchmark::State& state) {
    runBuild(state, [](const SyntheticModel& m) { return std::make_unique<FlatEmbree>(m); });
}
void BM_Build_Bullet(benchmark::State& state) {
    runBuild(state, [](const SyntheticModel& m) { return std::make_unique<BulletWorld>(m); });
}

// After a hide, a move or a new snapshot: one change, then the top level is rebuilt. The
// argument is the number of snapshots held: inactive copies of every collider, sharing shapes.
void BM_Rebuild_Instanced_TopLevel(benchmark::State& state) {
    const SyntheticModel& model = SyntheticModel::get();
    std::vector<std::shared_ptr<const engine::CollisionShape>> shapes;
    engine::PhysicsWorld world;
    for (std::size_t i = 0; i < model.parts.size(); ++i) {
        shapes.push_back(engine::CollisionShape::create(model.parts[i].positions, model.parts[i].indices));
        world.addCollider(shapes.back(), model.parts[i].world, i);
    }
    world.commit();
    const double before = heapBytes();
    for (int copy = 0; copy < state.range(0); ++copy) {
        for (std::size_t i = 0; i < model.parts.size(); ++i) {
            world.addCollider(shapes[i], model.parts[i].world, i, false);
        }
    }
    world.commit();
    if (state.range(0) > 0) {
        state.counters["heapPerSnapshot"] = benchmark::Counter((heapBytes() - before) / static_cast<double>(state.range(0)),
                                                               benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    }
    bool active = false;
    for (auto _ : state) {
        world.setActive(1, active);
        active = !active;
        world.commit();
    }
}

// ---- Ray benchmarks: worlds built once, shared by every ray benchmark ----

const engine::PhysicsWorld& instancedWorld() {
    static const auto world = buildInstanced(SyntheticModel::get());
    return *world;
}
const FlatEmbree& flatWorld() {
    static const FlatEmbree world(SyntheticModel::get());
    return world;
}
const BulletWorld& bulletWorld() {
    static const BulletWorld world(SyntheticModel::get());
    return world;
}

enum RayKind { kCentre = 0, kPicks = 1, kGrazing = 2 };

template <typename Pick>
void runRays(benchmark::State& state, Pick pick) {
    const SyntheticModel& model = SyntheticModel::get();
    const auto kind = static_cast<RayKind>(state.range(0));
    std::size_t next = 0;
    for (auto _ : state) {
        const engine::Ray& ray = kind == kCentre    ? model.centreRay
                                 : kind == kGrazing ? model.grazingRay
                                                    : model.pickRays[next++ % model.pickRays.size()];
        benchmark::DoNotOptimize(pick(ray));
    }
    state.SetLabel(kind == kCentre ? "centre tap" : kind == kGrazing ? "grazing the grid" : "1024 taps in turn");
}

void BM_Ray_Instanced(benchmark::State& state) {
    const auto& world = instancedWorld();
    runRays(state, [&](const engine::Ray& ray) { return pickInstanced(world, ray); });
}
void BM_Ray_Flat(benchmark::State& state) {
    const auto& world = flatWorld();
    runRays(state, [&](const engine::Ray& ray) { return world.pick(ray); });
}
void BM_Ray_Bullet(benchmark::State& state) {
    const auto& world = bulletWorld();
    runRays(state, [&](const engine::Ray& ray) { return world.pick(ray); });
}

BENCHMARK(BM_Build_Instanced)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Build_Flat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Build_Bullet)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Rebuild_Instanced_TopLevel)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ray_Instanced)->Arg(kCentre)->Arg(kPicks)->Arg(kGrazing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ray_Flat)->Arg(kCentre)->Arg(kPicks)->Arg(kGrazing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ray_Bullet)->Arg(kCentre)->Arg(kPicks)->Arg(kGrazing)->Unit(benchmark::kMicrosecond);

// The three must pick the same part, or the timings compare different work.
void checkAgreement() {
    const SyntheticModel& model = SyntheticModel::get();
    std::vector<engine::Ray> rays = model.pickRays;
    rays.push_back(model.centreRay);
    rays.push_back(model.grazingRay);
    int hits = 0;
    int disagreements = 0;
    for (const engine::Ray& ray : rays) {
        const auto ours = pickInstanced(instancedWorld(), ray);
        const auto flat = flatWorld().pick(ray);
        const auto bullet = bulletWorld().pick(ray);
        hits += ours.has_value() ? 1 : 0;
        disagreements += (ours != flat || ours != bullet) ? 1 : 0;
    }
    std::fprintf(stderr, "model: %zu triangles in %zu parts; %zu rays, %d hits, %d disagreements\n",
                 model.triangleCount(), model.parts.size(), rays.size(), hits, disagreements);
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::setEcho(true);
    rtcSetDeviceMemoryMonitorFunction(engine::EmbreeDevice::get(), countEmbreeBytes, nullptr);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    checkAgreement();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
