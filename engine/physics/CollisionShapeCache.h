#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <unordered_map>

#include "engine/physics/CollisionShape.h"
#include "engine/physics/MeshTriangles.h"

namespace engine {

// One collision shape per mesh: the first collider of a mesh builds it, every later collider of
// that mesh (copies, snapshots) gets the same shape. The cache holds shapes weakly, so a shape is
// released as soon as no collider uses it, and is built again if the mesh is collided once more.
// Keyed by the identity of the shared mesh data; an entry whose mesh data has been destroyed is
// never reused, even if new mesh data lands at the same address. Main thread only.
class CollisionShapeCache {
public:
    // The shape for this mesh data, built from primitives only when no live shape exists; padded
    // primitives must lie in the mesh data, which the shape then reads in place (and keeps alive).
    // Null (logged by CollisionShape::create) when the triangles are invalid; nothing is cached then.
    std::shared_ptr<const CollisionShape> getOrCreate(const std::shared_ptr<const void>& meshData,
                                                      std::span<const MeshTriangles> primitives);

    // Meshes whose shape is alive right now.
    std::size_t liveShapeCount() const;

private:
    struct Entry {
        std::weak_ptr<const void> mesh;
        std::weak_ptr<const CollisionShape> shape;
    };

    void pruneIfLarge();

    std::unordered_map<const void*, Entry> entries_;
    std::size_t pruneAt_ = 64;
};

}  // namespace engine
