#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace engine {

class ColliderRegistry;
class CollisionShape;
class PhysicsModule;

// Makes its object hit by ray casts, with the exact triangles of a mesh. Copies of a mesh share
// one collision shape. A collider takes part while its object is active in the hierarchy, in the
// registry (the PhysicsModule) running when it was created.
class MeshCollider : public Component {
public:
    MeshCollider() = default;
    MeshCollider(const MeshCollider& other) : Component(other), sharedMesh(other.sharedMesh) {}

    Mesh sharedMesh;  // left empty: the mesh of the object's MeshRenderer

    void awake() override;
    void onDestroy() override;

    // The shape it is hit with, once registered (null before, or without a usable mesh). Its
    // hierarchy may be built ahead on another thread (CollisionShape::build is thread-safe).
    const std::shared_ptr<const CollisionShape>& shape() const { return shape_; }

private:
    friend class PhysicsModule;
    std::shared_ptr<const CollisionShape> shape_;
    int colliderId_ = -1;
    ColliderRegistry* registry_ = nullptr;  // the registry it joined
};

}  // namespace engine
