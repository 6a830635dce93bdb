#pragma once

namespace engine {

class MeshCollider;

// Where mesh colliders register while they live (the running physics module). A collider knows
// only this, so the module can track colliders without the two including each other. One
// registry exists at a time.
class ColliderRegistry {
public:
    ColliderRegistry(const ColliderRegistry&) = delete;
    ColliderRegistry& operator=(const ColliderRegistry&) = delete;

    // The registry a collider made now joins, or nullptr.
    static ColliderRegistry* current();

    // Registers the collider (and its shape); -1 when it has no usable mesh.
    virtual int add(MeshCollider& collider) = 0;
    virtual void remove(MeshCollider& collider) = 0;

protected:
    ColliderRegistry();  // becomes the current one; throws std::logic_error while another exists
    virtual ~ColliderRegistry();
};

}  // namespace engine
