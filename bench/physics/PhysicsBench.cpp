// Picking on 2M triangles in 20,000 parts, three ways:
//   Instanced: ours. One Embree hierarchy per part mesh, a top level of instances (PhysicsWorld).
//   Flat:      one Embree hierarchy of all triangles in world space (no copies, no moves: a bound).
//   Bullet:    a btBvhTriangleMeshShape per part in a btCollisionWorld, rayTest.
// Build = every structure a viewer needs before its first tap; Ray = one nearest-hit query.
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true and read the medians.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/WorkerPool.h"
#include "engine/physics/CollisionShape.h"
#include "engine/physics/EmbreeDevice.h"
#include "engine/physics/PhysicsWorld.h"
#include "BulletWorld.h"
#include "FlatEmbreeWorld.h"
#include "MemoryMeter.h"
#include "SyntheticModel.h"

namespace {

using physics_bench::BulletWorld;
using physics_bench::FlatEmbreeWorld;
using physics_bench::MemoryMeter;
using physics_bench::SyntheticModel;
using Clock = std::chrono::steady_clock;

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

// ---- Build: manual time, so tearing down the previous world is not counted ----

template <typename Build>
void runBuild(benchmark::State& state, Build build) {
    const SyntheticModel& model = SyntheticModel::get();
    double heap = 0.0;
    double embree = 0.0;
    for (auto _ : state) {
        const double heapBefore = MemoryMeter::heapBytes();
        const double embreeBefore = MemoryMeter::embreeBytes();
        const auto start = Clock::now();
        auto built = build(model);
        benchmark::DoNotOptimize(built.get());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        heap = MemoryMeter::heapBytes() - heapBefore;
        embree = MemoryMeter::embreeBytes() - embreeBefore;
    }
    state.counters["triangles"] = static_cast<double>(model.triangleCount());
    state.counters["parts"] = static_cast<double>(model.parts.size());
    state.counters["heap"] = benchmark::Counter(heap, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    state.counters["embree"] = benchmark::Counter(embree, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
}

void BM_Build_Instanced(benchmark::State& state) {
    runBuild(state, buildInstanced);
}
void BM_Build_Flat(benchmark::State& state) {
    runBuild(state, [](const SyntheticModel& m) { return std::make_unique<FlatEmbreeWorld>(m); });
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
    const double before = MemoryMeter::heapBytes();
    for (int copy = 0; copy < state.range(0); ++copy) {
        for (std::size_t i = 0; i < model.parts.size(); ++i) {
            world.addCollider(shapes[i], model.parts[i].world, i, false);
        }
    }
    world.commit();
    if (state.range(0) > 0) {
        const double perSnapshot = (MemoryMeter::heapBytes() - before) / static_cast<double>(state.range(0));
        state.counters["heapPerSnapshot"] =
            benchmark::Counter(perSnapshot, benchmark::Counter::kDefaults, benchmark::Counter::kIs1024);
    }
    bool active = false;
    for (auto _ : state) {
        world.setActive(1, active);
        active = !active;
        world.commit();
    }
}

// The user turns the model: every collider moves each frame of the gesture (argument 0: such a
// frame alone), then a tap (argument 1: a frame that moves everything and casts the ray).
void BM_Rebuild_Instanced_TurnedModel(benchmark::State& state) {
    const bool tap = state.range(0) != 0;
    const SyntheticModel& model = SyntheticModel::get();
    auto world = buildInstanced(model);
    float angle = 0.0f;
    for (auto _ : state) {
        angle += 0.01f;
        const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), angle, glm::vec3(0.0f, 1.0f, 0.0f));
        for (std::size_t i = 0; i < model.parts.size(); ++i) {
            world->setTransform(static_cast<int>(i) + 1, turn * model.parts[i].world);  // ids run from 1
        }
        if (tap) {
            benchmark::DoNotOptimize(world->raycast(model.centreRay));
        }
    }
    state.SetLabel(tap ? "move all, then tap" : "move all");
}

// ---- First tap: from the colliders made (the model can be framed) to the first answer ----

// The same triangles in 2,000 parts of 1,000: ten neighbours merged into one mesh, each big
// enough for a hierarchy of its own (the 100-triangle parts have none).
struct Part {
    std::vector<glm::vec3> positions;
    std::vector<std::uint32_t> indices;
    glm::mat4 world{1.0f};
};

const std::vector<Part>& partsOf(int coarse) {
    static const std::vector<Part> fine = [] {
        std::vector<Part> parts;
        for (const auto& p : SyntheticModel::get().parts) parts.push_back({p.positions, p.indices, p.world});
        return parts;
    }();
    static const std::vector<Part> merged = [] {
        std::vector<Part> parts;
        const auto& source = SyntheticModel::get().parts;
        for (std::size_t i = 0; i < source.size(); i += 10) {
            Part part;
            for (std::size_t k = i; k < std::min(source.size(), i + 10); ++k) {
                const auto base = static_cast<std::uint32_t>(part.positions.size());
                for (const glm::vec3& v : source[k].positions) part.positions.push_back(glm::vec3(source[k].world * glm::vec4(v, 1.0f)));
                for (std::uint32_t index : source[k].indices) part.indices.push_back(base + index);
            }
            parts.push_back(std::move(part));
        }
        return parts;
    }();
    return coarse ? merged : fine;
}

// Argument 0: 20,000 parts of 100 triangles, 1: 2,000 of 1,000; argument 1: 0 builds every
// hierarchy before the model is shown (as the opening did), 1 leaves them to the rays. Timed:
// those builds, the fit that moves every collider, the top level and the ray of the first tap.
void BM_FirstTap(benchmark::State& state) {
    const auto& parts = partsOf(static_cast<int>(state.range(0)));
    const bool ahead = state.range(1) == 0;
    const SyntheticModel& model = SyntheticModel::get();
    const glm::mat4 fit = glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    std::optional<std::uint64_t> answer;
    for (auto _ : state) {
        engine::PhysicsWorld world;
        std::vector<std::shared_ptr<const engine::CollisionShape>> shapes;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            shapes.push_back(engine::CollisionShape::create(parts[i].positions, parts[i].indices));
            world.addCollider(shapes.back(), parts[i].world, i);
        }
        world.commit();
        const auto start = Clock::now();
        if (ahead) {
            engine::WorkerPool::shared().parallelFor(shapes.size(), [&](std::size_t i) { shapes[i]->build(); });
        }
        for (std::size_t i = 0; i < parts.size(); ++i) world.setTransform(static_cast<int>(i) + 1, fit * parts[i].world);
        const auto hit = world.raycast(fit * glm::vec4(model.centreRay.origin, 1.0f), model.centreRay.direction);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        answer = hit ? std::optional<std::uint64_t>(hit->userId) : std::nullopt;
        benchmark::DoNotOptimize(answer);
    }
    state.counters["parts"] = static_cast<double>(parts.size());
    state.counters["hit"] = answer ? static_cast<double>(*answer) : -1.0;
    state.SetLabel(ahead ? "every hierarchy built first" : "hierarchies on first ray");
}

// ---- Ray: worlds built once, shared by every ray benchmark ----

const engine::PhysicsWorld& instancedWorld() {
    static const auto world = buildInstanced(SyntheticModel::get());
    return *world;
}
const FlatEmbreeWorld& flatWorld() {
    static const FlatEmbreeWorld world(SyntheticModel::get());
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
BENCHMARK(BM_Rebuild_Instanced_TurnedModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstTap)->ArgsProduct({{0, 1}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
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
    MemoryMeter::watch(engine::EmbreeDevice::get());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    checkAgreement();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
