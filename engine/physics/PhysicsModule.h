#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/core/EngineModule.h"
#include "engine/render/Ray.h"
#include "engine/physics/CollisionShapeCache.h"
#include "engine/physics/ColliderRegistry.h"
#include "engine/physics/PhysicsHit.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

class Component;
class MeshCollider;

// Owns the physics of a run: the world of collider instances and the shape cache that lets the
// copies of a mesh share one shape. The program creates one next to rendering, UI and network;
// a test creates its own. One module exists at a time; Physics reaches it while it does, and
// colliders register with it as the current ColliderRegistry (colliders made without one log a
// line and are never hit). The colliders' placements and active states are brought up to date
// when a ray is cast; after a change of many of them (a model opened, placed or fitted)
// prepareAhead() brings them up to date across the next frames instead, a slice at the end of
// each, so that neither one frame nor the next tap pays for all.
class PhysicsModule : public EngineModule, public ColliderRegistry {
public:
    PhysicsModule();
    ~PhysicsModule() override;
    PhysicsModule(const PhysicsModule&) = delete;
    PhysicsModule& operator=(const PhysicsModule&) = delete;

    // The running module, or nullptr.
    static PhysicsModule* current();

    std::optional<PhysicsHit> raycast(const Ray& ray, std::span<const glm::vec4> keep = {});
    // Every placement and the top level up to date now.
    void prepare();
    // The same over the next frames' ends, kSlice of each: the placements, then the top level's
    // boxes, then its build on a worker (until it is done). Starts over when called again; a ray
    // cast meanwhile applies what is left itself.
    void prepareAhead();
    // Whether prepareAhead() has work left for a frame's end.
    bool preparingAhead() const { return ahead_ != Ahead::Idle; }
    void endFrame() override;
    static constexpr std::chrono::milliseconds kSlice{4};
    std::size_t colliderCount() const { return colliders_.size(); }
    const CollisionShapeCache& shapes() const { return shapes_; }

private:
    int add(MeshCollider& collider) override;
    void remove(MeshCollider& collider) override;
    void sync();

    struct Tracked {
        std::weak_ptr<Component> collider;
        MeshCollider* raw = nullptr;
        std::uint64_t version = ~0ull;
        bool active = true;
    };
    // Brings one tracked collider up to date; false when it was forgotten (its object is gone).
    bool syncOne(int id, Tracked& tracked);

    PhysicsWorld world_;
    CollisionShapeCache shapes_;
    std::unordered_map<int, Tracked> colliders_;
    enum class Ahead { Idle, Placing, Gathering };
    Ahead ahead_ = Ahead::Idle;
    std::vector<int> aheadIds_;  // the colliders to place, as they were when prepareAhead began
    std::size_t aheadNext_ = 0;
};

}  // namespace engine
