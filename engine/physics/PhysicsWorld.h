#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/physics/CollisionShape.h"
#include "engine/render/Ray.h"
#include "engine/physics/RaycastHit.h"

struct RTCSceneTy;
struct RTCGeometryTy;

namespace engine {

// The colliders of the scene: one instance of a shared CollisionShape per collider, each with its
// world transform, in a top-level Embree structure over the active ones. Changes only mark the
// world dirty; the next ray cast (or commit()) builds the shapes not built yet (in parallel),
// hands the moved colliders' transforms to Embree and rebuilds the top level once. A built shape is never rebuilt, so moving, hiding or copying
// objects costs only the top level.
// Main thread only: changes and ray casts must not overlap.
class PhysicsWorld {
public:
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Returns the collider's id (never reused), or -1 with a log line when shape is null.
    // world is used as an affine transform (its last row is ignored); mirroring and non-uniform
    // scale are fine. A transform that cannot be inverted (zero scale, non-finite values) keeps
    // the collider out of ray casts until a usable one is set. active is whether the object is
    // active in its hierarchy; copies made inside an inactive snapshot pass false and cost
    // nothing in the ray-cast structure.
    int addCollider(std::shared_ptr<const CollisionShape> shape, const glm::mat4& world, std::uint64_t userId,
                    bool active = true);

    // Each returns false, with a log line, for an id that is not (or no longer) in the world.
    bool remove(int colliderId);
    bool setTransform(int colliderId, const glm::mat4& world);
    // Inactive colliders are kept but never hit, like inactive scene objects.
    bool setActive(int colliderId, bool active);

    // The nearest hit along the ray, without a distance limit; none when nothing is hit.
    // Both faces of a triangle are hit. direction need not be of unit length; a zero or
    // non-finite ray logs a line and hits nothing. Applies pending changes first.
    std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction) const;
    std::optional<RaycastHit> raycast(const Ray& ray) const { return raycast(ray.origin, ray.direction); }

    // Applies pending changes now, for example behind a loading screen, so that the first tap
    // does not pay for building the new shapes and the top level.
    void commit() const;

    std::size_t colliderCount() const { return colliders_.size(); }
    bool contains(int colliderId) const { return colliders_.contains(colliderId); }

private:
    // Only colliders that can be hit (active, usable transform) have an Embree instance, so the
    // inactive copies held by snapshots cost a small record each and nothing in the top level.
    struct Collider {
        std::shared_ptr<const CollisionShape> shape;
        glm::mat4 world{1.0f};
        std::uint64_t userId = 0;
        RTCGeometryTy* instance = nullptr;  // owned by scene_ while attached
        unsigned geometryId = 0;
        bool active = true;
        bool invertible = true;
        mutable bool transformPending = false;  // world not yet given to Embree
    };

    Collider* find(int colliderId, const char* operation);
    void sync(Collider& collider, int colliderId);
    void attach(Collider& collider, int colliderId);
    void detach(Collider& collider);
    void uploadTransform(const Collider& collider) const;

    RTCSceneTy* scene_ = nullptr;
    std::unordered_map<int, Collider> colliders_;
    // Weak: a collider removed before the next commit must not keep its shape alive.
    mutable std::vector<std::weak_ptr<const CollisionShape>> unbuiltShapes_;
    mutable std::vector<int> pendingTransforms_;  // colliders moved since the last commit
    std::vector<int> colliderByGeometry_;  // Embree reuses geometry ids of removed instances
    int nextId_ = 1;
    mutable bool dirty_ = true;
};

}  // namespace engine
