#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Bounds.h"
#include "engine/physics/CollisionShape.h"
#include "engine/render/Ray.h"
#include "engine/physics/RaycastHit.h"

struct RTCSceneTy;
struct RTCGeometryTy;

namespace engine {

// The colliders of the scene: one placement of a shared CollisionShape per collider, each with its
// world transform, in a top-level Embree structure over the world boxes of the active ones. A ray
// that reaches a box is tested against that collider's shape in the shape's own space. Changes
// only mark the world dirty; the next ray cast (or commit()) rebuilds the top level once, over
// the boxes alone. A shape's hierarchy is built when a ray first reaches its box (several at once
// in parallel), so a new model can be picked as soon as its top level stands, and a part no ray
// comes near never costs one. A shape is never rebuilt, so moving, hiding or copying objects
// costs only the top level, and a collider costs a small record: no Embree object of its own.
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
    // keep: cutting planes (xyz the normal, w the offset); the ray meets only what lies where
    // dot(xyz, p) + w >= 0 for every one of them, so a hit on the side cut away is passed over
    // for the next one along the ray.
    std::optional<RaycastHit> raycast(glm::vec3 origin, glm::vec3 direction,
                                      std::span<const glm::vec4> keep = {}) const;
    std::optional<RaycastHit> raycast(const Ray& ray, std::span<const glm::vec4> keep = {}) const {
        return raycast(ray.origin, ray.direction, keep);
    }

    // Applies pending changes now, for example behind a loading screen, so that the first tap
    // does not pay for the top level. The shapes' hierarchies are left to the rays that need them.
    void commit() const;

    // The same a slice at a time: gathers the hittable colliders' boxes until `until`, and once
    // every collider is in, hands the top level's build to a worker. True when nothing is left
    // for a next call: the top level stands (its build done), or the colliders changed while
    // they were gathered (the next ray cast, or the next call, then starts over). A ray cast
    // meanwhile applies every change itself, waiting for a build under way.
    bool commitSlice(std::chrono::steady_clock::time_point until);

    std::size_t colliderCount() const { return colliders_.size(); }
    bool contains(int colliderId) const { return colliders_.contains(colliderId); }

private:
    // Only colliders that can be hit (active, usable transform) are in the top level, so the
    // inactive copies held by snapshots cost a small record each and nothing in the structure.
    struct Collider {
        std::shared_ptr<const CollisionShape> shape;
        glm::mat4 world{1.0f};
        std::uint64_t userId = 0;
        bool active = true;
    };
    // A collider in the top level, as of the last commit.
    struct Part {
        int id;
        const Collider* collider;
        glm::mat4 toShape;  // the inverse of its world transform
        Bounds box;         // its shape's box in the world
    };
    friend struct PhysicsWorldCallbacks;  // Embree's calls into the top level (PhysicsWorld.cpp)

    Collider* find(int colliderId, const char* operation);
    // Part of the top level for a collider that can be hit; none otherwise.
    static std::optional<Part> partOf(int id, const Collider& collider);
    void changed() { dirty_ = true, ++changes_; }
    // Waits for the top level's build on a worker, if one is under way.
    void settle() const;
    void launch(std::vector<Part> parts) const;

    RTCSceneTy* scene_ = nullptr;
    RTCGeometryTy* parts_ = nullptr;  // one user primitive per hittable collider, owned by scene_
    std::unordered_map<int, Collider> colliders_;
    mutable std::vector<Part> partList_;  // the top level's primitives
    int nextId_ = 1;
    mutable bool dirty_ = true;
    std::uint64_t changes_ = 0;  // bumped by every change: a slice's gathering is stale when it moved
    // commitSlice's gathering: the ids to visit (as they were at its start) and the parts so far.
    struct Gathering {
        std::vector<int> ids;
        std::size_t next = 0;
        std::vector<Part> parts;
        std::uint64_t changes = 0;
        bool on = false;
    } gathering_;
    // The top level's build handed to a worker. Whoever claims it first runs it: the worker, or
    // a caller that needs the top level before the worker started (a busy pool is not waited for).
    struct Build {
        std::atomic<bool> claimed{false};
        std::promise<void> done;
    };
    mutable std::shared_ptr<Build> build_;
    mutable std::future<void> building_;
};

}  // namespace engine
