#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <btBulletCollisionCommon.h>

#include "engine/render/Ray.h"
#include "SyntheticModel.h"

namespace physics_bench {

// The Bullet baseline: a btBvhTriangleMeshShape per part (quantised BVH) in a btCollisionWorld
// with a dynamic-AABB-tree broadphase; picking is rayTest with the closest-hit callback.
class BulletWorld {
public:
    explicit BulletWorld(const SyntheticModel& model);
    ~BulletWorld();
    BulletWorld(const BulletWorld&) = delete;
    BulletWorld& operator=(const BulletWorld&) = delete;

    // The index of the nearest part hit.
    std::optional<std::uint64_t> pick(const engine::Ray& ray) const;

private:
    btDefaultCollisionConfiguration configuration_;
    btCollisionDispatcher dispatcher_{&configuration_};
    btDbvtBroadphase broadphase_;
    btCollisionWorld world_{&dispatcher_, &broadphase_, &configuration_};
    std::vector<std::unique_ptr<btTriangleIndexVertexArray>> meshes_;
    std::vector<std::unique_ptr<btBvhTriangleMeshShape>> shapes_;
    std::vector<std::unique_ptr<btCollisionObject>> objects_;
};

}  // namespace physics_bench
