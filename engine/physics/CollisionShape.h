#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include <glm/vec3.hpp>

#include "engine/physics/MeshTriangles.h"

struct RTCSceneTy;  // Embree's scene, kept opaque so users of this header need no Embree

namespace engine {

// The ray-cast form of one mesh: its triangles (all primitives merged, in order) in an Embree
// bounding-volume hierarchy, built once. Immutable after create() and shared by handle, so every
// copy of a mesh, in the displayed model and in every snapshot, uses one structure.
//
// create() copies the triangles; the hierarchy itself is built on first need: PhysicsWorld
// builds the pending shapes of all its colliders together, in parallel, before its next ray cast.
// A model of thousands of small meshes thus builds in a fraction of the one-by-one time.
// All const members are safe to call from several threads.
class CollisionShape {
public:
    // Null, with a log line, when an index is out of range or an index count is not a multiple
    // of three. A mesh with no triangles gives a valid shape that is never hit.
    // The data is copied: the spans need to live only for the call.
    static std::shared_ptr<const CollisionShape> create(std::span<const MeshTriangles> primitives);
    static std::shared_ptr<const CollisionShape> create(std::span<const glm::vec3> positions,
                                                        std::span<const std::uint32_t> indices);

    ~CollisionShape();
    CollisionShape(const CollisionShape&) = delete;
    CollisionShape& operator=(const CollisionShape&) = delete;

    std::size_t triangleCount() const { return triangleCount_; }
    std::size_t vertexCount() const { return vertexCount_; }

    // Builds the hierarchy now if that has not happened yet; idempotent and thread-safe.
    void build() const;
    bool isBuilt() const { return built_.load(std::memory_order_acquire); }

    // For PhysicsWorld, which instances it: an Embree scene holding one triangle geometry,
    // committed once build() has returned.
    RTCSceneTy* embreeScene() const { return scene_; }

private:
    CollisionShape(RTCSceneTy* scene, std::size_t triangles, std::size_t vertices);

    RTCSceneTy* scene_;
    std::size_t triangleCount_;
    std::size_t vertexCount_;
    mutable std::once_flag buildOnce_;
    mutable std::atomic<bool> built_{false};
};

}  // namespace engine
