#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/Bounds.h"
#include "engine/physics/MeshTriangles.h"

struct RTCSceneTy;  // Embree's scene, kept opaque so users of this header need no Embree

namespace engine {

// Where a ray met a shape, in the shape's own space.
struct ShapeHit {
    float distance = 0.0f;       // along the ray as given (in its direction's units)
    std::uint32_t triangle = 0;  // over the triangles of all primitives, in order
    glm::vec3 normal{0.0f};      // cross(v1 - v0, v2 - v0): the counter-clockwise front, not unit
};

// The ray-cast form of one mesh: its triangles (all primitives, triangles numbered in order).
// Immutable after create() and shared by handle, so every copy of a mesh, in the displayed model
// and in every snapshot, uses one shape.
//
// A mesh of many triangles gets an Embree bounding-volume hierarchy; a small one (most parts of a
// machine) is tested triangle by triangle, which costs a ray a few microseconds and the mesh no
// memory at all, where a hierarchy of its own would cost several kilobytes. Given the owner of the
// triangles (the mesh's data), the shape reads them where they lie and keeps the owner alive, so a
// mesh's positions and indices exist once for drawing and picking; otherwise create() copies them.
// A hierarchy is built on first need: PhysicsWorld builds a shape's when a ray first reaches the
// shape's box, so making a shape costs its checks, its box and (unshared) its copy, no more.
// All const members are safe to call from several threads.
class CollisionShape {
public:
    // From this many triangles on a shape gets a hierarchy.
    static constexpr std::size_t kHierarchyTriangles = 512;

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
    bool hasHierarchy() const { return scene_ != nullptr; }
    // The box around every vertex its triangles use, in the shape's space (empty: never hit).
    const Bounds& bounds() const { return bounds_; }

    // Builds the hierarchy now if that has not happened yet; idempotent and thread-safe.
    void build() const;
    bool isBuilt() const { return built_.load(std::memory_order_acquire); }

    // The nearest triangle the ray meets (either face) at a distance in [near, far). The
    // direction need not be of unit length. A shape with a hierarchy must be built first.
    std::optional<ShapeHit> intersect(const glm::vec3& origin, const glm::vec3& direction, float near, float far) const;

private:
    CollisionShape(RTCSceneTy* scene, std::size_t triangles, std::size_t vertices);

    RTCSceneTy* scene_;                         // the hierarchy, when the shape has one
    std::shared_ptr<const void> owner_;         // the arrays read in place, when shared
    std::vector<glm::vec3> ownPositions_;       // a small shape's copy, when not shared
    std::vector<std::uint32_t> ownIndices_;
    std::vector<MeshTriangles> primitives_;     // what a small shape tests, in order
    std::vector<std::uint32_t> firstTriangle_;  // per Embree geometry, when there are several
    Bounds bounds_;
    std::size_t triangleCount_;
    std::size_t vertexCount_;
    mutable std::once_flag buildOnce_;
    mutable std::atomic<bool> built_{false};
};

}  // namespace engine
