#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/physics/MeshTriangles.h"

struct RTCSceneTy;  // Embree's scene, kept opaque so users of this header need no Embree

namespace engine {

// The ray-cast form of one mesh: its triangles (all primitives, triangles numbered in order) in an
// Embree bounding-volume hierarchy, built once. Immutable after create() and shared by handle, so
// every copy of a mesh, in the displayed model and in every snapshot, uses one structure.
//
// Given the owner of the triangles (the mesh's data), the shape reads them where they lie and
// keeps the owner alive, so a mesh's positions and indices exist once for drawing and picking;
// otherwise create() copies them. The hierarchy itself is built on first need: PhysicsWorld
// builds the pending shapes of all its colliders together, in parallel, before its next ray cast.
// A model of thousands of small meshes thus builds in a fraction of the one-by-one time.
// All const members are safe to call from several threads.
class CollisionShape {
public:
    // Null, with a log line, when an index is out of range or an index count is not a multiple
    // of three. A mesh with no triangles gives a valid shape that is never hit.
    // With an `owner` that holds every primitive's arrays and every primitive padded, the arrays
    // are used in place for the shape's life; otherwise they are copied and need to live only
    // for the call.
    static std::shared_ptr<const CollisionShape> create(std::span<const MeshTriangles> primitives,
                                                        std::shared_ptr<const void> owner = nullptr);
    static std::shared_ptr<const CollisionShape> create(std::span<const glm::vec3> positions,
                                                        std::span<const std::uint32_t> indices);

    ~CollisionShape();
    CollisionShape(const CollisionShape&) = delete;
    CollisionShape& operator=(const CollisionShape&) = delete;

    std::size_t triangleCount() const { return triangleCount_; }
    std::size_t vertexCount() const { return vertexCount_; }
    // Whether the shape reads its owner's arrays rather than copies of them.
    bool sharesData() const { return owner_ != nullptr; }
    // The triangle's number over all primitives, from the Embree geometry and primitive a ray hit.
    std::uint32_t triangleIndex(unsigned geometry, unsigned primitive) const {
        return geometry < firstTriangle_.size() ? firstTriangle_[geometry] + primitive : primitive;
    }

    // Builds the hierarchy now if that has not happened yet; idempotent and thread-safe.
    void build() const;
    bool isBuilt() const { return built_.load(std::memory_order_acquire); }

    // For PhysicsWorld, which instances it: an Embree scene holding one triangle geometry,
    // committed once build() has returned.
    RTCSceneTy* embreeScene() const { return scene_; }

private:
    CollisionShape(RTCSceneTy* scene, std::size_t triangles, std::size_t vertices);

    RTCSceneTy* scene_;
    std::shared_ptr<const void> owner_;       // the arrays read in place, when shared
    std::vector<std::uint32_t> firstTriangle_;  // per Embree geometry, when there are several
    std::size_t triangleCount_;
    std::size_t vertexCount_;
    mutable std::once_flag buildOnce_;
    mutable std::atomic<bool> built_{false};
};

}  // namespace engine
