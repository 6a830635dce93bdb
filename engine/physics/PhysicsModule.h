#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>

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
// line and are never hit). The colliders' placements and
// active states are brought up to date when a ray is cast, so the module needs no frame hook.
class PhysicsModule : public EngineModule, public ColliderRegistry {
public:
    PhysicsModule();
    ~PhysicsModule() override;
    PhysicsModule(const PhysicsModule&) = delete;
    PhysicsModule& operator=(const PhysicsModule&) = delete;

    // The running module, or nullptr.
    static PhysicsModule* current();

    std::optional<PhysicsHit> raycast(const Ray& ray, std::span<const glm::vec4> keep = {});
    void prepare();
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

    PhysicsWorld world_;
    CollisionShapeCache shapes_;
    std::unordered_map<int, Tracked> colliders_;
};

}  // namespace engine
