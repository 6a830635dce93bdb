#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include <glm/vec3.hpp>

#include "engine/physics/MeshTriangles.h"

struct RTCSceneTy;  // Embree's scene, kept opaque so users of this header need no Embree

namespace engine {

// The ray-cast form of one mesh: its triangles (all primitives merged, in order) in an Embree
// bounding-volume hierarchy, built once. Immutable after create() and shared by handle, so every
// copy of a mesh, in the displayed model and in every snapshot, uses one structure.
// Safe to use from several threads once built.
class CollisionShape {
public:
    // Null, with a log line, when an index is out of range or an index count is not a multiple
    // of three. A mesh with no triangles gives a valid shape that is never hit.
    static std::shared_ptr<const CollisionShape> create(std::span<const MeshTriangles> primitives);
    static std::shared_ptr<const CollisionShape> create(std::span<const glm::vec3> positions,
                                                        std::span<const std::uint32_t> indices);

    ~CollisionShape();
    CollisionShape(const CollisionShape&) = delete;
    CollisionShape& operator=(const CollisionShape&) = delete;

    std::size_t triangleCount() const { return triangleCount_; }
    std::size_t vertexCount() const { return vertexCount_; }

    // For PhysicsWorld, which instances it: a committed Embree scene holding one triangle geometry.
    RTCSceneTy* embreeScene() const { return scene_; }

private:
    CollisionShape(RTCSceneTy* scene, std::size_t triangles, std::size_t vertices);

    RTCSceneTy* scene_;
    std::size_t triangleCount_;
    std::size_t vertexCount_;
};

}  // namespace engine
