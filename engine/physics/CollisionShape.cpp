/*
 * Builds triangle colliders and finds the nearest triangle a ray meets. create checks the mesh,
 * measures its bounds and picks one of two forms: below kHierarchyTriangles a plain list that
 * intersect walks itself, otherwise an Embree scene. Either form refers to the caller's arrays,
 * kept alive by owner, or holds a merged copy; in both, triangle numbers run through the
 * primitives in order. create leaves an Embree scene uncommitted, so build has to run before
 * intersect may query it.
 */
#include "engine/physics/CollisionShape.h"

#include <algorithm>
#include <limits>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/physics/EmbreeDevice.h"

namespace engine {
namespace {

// Barycentric slack: a ray exactly on the edge between two triangles meets at least one of them.
constexpr double kEdgeSlack = 1e-7;

}  // namespace

CollisionShape::CollisionShape(RTCSceneTy* scene, std::size_t triangles, std::size_t vertices)
    : scene_(scene), triangleCount_(triangles), vertexCount_(vertices) {}

// Runs before the members are destroyed, so the scene is released while owner_ still keeps the
// arrays it may read.
CollisionShape::~CollisionShape() {
    if (scene_ != nullptr) rtcReleaseScene(scene_);
}

// Commits the scene, which builds its hierarchy, on the first call; concurrent callers wait for
// that one. The release store lets a thread that reads built_ with acquire also see the finished
// scene.
void CollisionShape::build() const {
    std::call_once(buildOnce_, [this] {
        if (scene_ != nullptr) rtcCommitScene(scene_);
        built_.store(true, std::memory_order_release);
    });
}

// Returns the nearest hit with a mesh-wide triangle number and an unnormalised normal, or none. In
// the loop below, distances count in lengths of direction: a direction of (0,0,2) meets a facing
// plane 10 away at 5.
std::optional<ShapeHit> CollisionShape::intersect(const glm::vec3& origin, const glm::vec3& direction, float near,
                                                  float far) const {
    if (scene_ != nullptr) {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit query = EmbreeDevice::rayQuery(origin, direction, near, far);
        rtcIntersect1(scene_, &context, &query);
        if (query.hit.geomID == RTC_INVALID_GEOMETRY_ID) return std::nullopt;
        const unsigned geometry = query.hit.geomID;
        // Embree numbers triangles per geometry. If two geometries hold 10 and 5 triangles, the
        // table holds 0 and 10, so triangle 2 of the second is 12. A merged copy has an empty
        // table and needs no offset.
        const std::uint32_t first = geometry < firstTriangle_.size() ? firstTriangle_[geometry] : 0;
        return ShapeHit{query.ray.tfar, first + query.hit.primID, glm::vec3(query.hit.Ng_x, query.hit.Ng_y, query.hit.Ng_z)};
    }
    // Moeller-Trumbore in double precision, both faces.
    const glm::dvec3 o(origin), d(direction);
    std::optional<ShapeHit> best;
    double bestT = far;
    std::uint32_t base = 0;
    for (const MeshTriangles& prim : primitives_) {
        const std::size_t triangles = prim.indices.size() / 3;
        for (std::size_t k = 0; k < triangles; ++k) {
            const glm::dvec3 v0(prim.positions[prim.indices[3 * k]]);
            const glm::dvec3 e1 = glm::dvec3(prim.positions[prim.indices[3 * k + 1]]) - v0;
            const glm::dvec3 e2 = glm::dvec3(prim.positions[prim.indices[3 * k + 2]]) - v0;
            const glm::dvec3 p = glm::cross(d, e2);
            const double det = glm::dot(e1, p);
            if (det == 0.0) continue;  // parallel to the ray, or no area
            const double inverse = 1.0 / det;
            const glm::dvec3 s = o - v0;
            const double u = glm::dot(s, p) * inverse;
            if (u < -kEdgeSlack || u > 1.0 + kEdgeSlack) continue;
            const glm::dvec3 q = glm::cross(s, e1);
            const double v = glm::dot(d, q) * inverse;
            if (v < -kEdgeSlack || u + v > 1.0 + kEdgeSlack) continue;
            const double t = glm::dot(e2, q) * inverse;
            // A hit at near counts, one exactly at far does not, and of two equal distances the
            // earlier triangle stays. The negated form also rejects a NaN from degenerate input.
            if (!(t >= near && t < bestT)) continue;
            bestT = t;
            best = ShapeHit{static_cast<float>(t), base + static_cast<std::uint32_t>(k), glm::vec3(glm::cross(e1, e2))};
        }
        base += static_cast<std::uint32_t>(triangles);
    }
    return best;
}

std::shared_ptr<const CollisionShape> CollisionShape::create(std::span<const glm::vec3> positions,
                                                             std::span<const std::uint32_t> indices) {
    const MeshTriangles primitive{positions, indices};
    return create(std::span<const MeshTriangles>(&primitive, 1));
}

// Gives null when the mesh is invalid or Embree cannot serve it. The arrays are used in place only
// if owner is set and every primitive is padded; they must then stay unchanged while the shape
// lives.
std::shared_ptr<const CollisionShape> CollisionShape::create(std::span<const MeshTriangles> primitives,
                                                             std::shared_ptr<const void> owner) {
    // Check everything first: Embree and the triangle tests read indices unchecked.
    std::size_t vertexTotal = 0;
    std::size_t indexTotal = 0;
    for (std::size_t p = 0; p < primitives.size(); ++p) {
        const MeshTriangles& prim = primitives[p];
        if (prim.indices.size() % 3 != 0) {
            Log::line("[CollisionShape:create] Primitive " + std::to_string(p) + " has " +
                      std::to_string(prim.indices.size()) +
                      " indices, not a multiple of 3; no collider is built for this mesh.");
            return nullptr;
        }
        // Checking the largest index covers the rest; with 4 vertices, index 4 is refused. An
        // empty primitive has no largest and passes.
        const auto maxIndex = std::max_element(prim.indices.begin(), prim.indices.end());
        if (maxIndex != prim.indices.end() && *maxIndex >= prim.positions.size()) {
            Log::line("[CollisionShape:create] Primitive " + std::to_string(p) + " uses vertex " +
                      std::to_string(*maxIndex) + " of " + std::to_string(prim.positions.size()) +
                      "; no collider is built for this mesh.");
            return nullptr;
        }
        vertexTotal += prim.positions.size();
        indexTotal += prim.indices.size();
    }
    // Merging adds a base to every index, and the sum must fit 32 bits.
    if (vertexTotal > std::numeric_limits<std::uint32_t>::max()) {
        Log::line("[CollisionShape:create] Mesh has " + std::to_string(vertexTotal) +
                  " vertices, more than 32-bit indices reach; no collider is built for this mesh.");
        return nullptr;
    }

    const std::size_t triangleTotal = indexTotal / 3;
    // One unpadded primitive makes the whole mesh a copy, because Embree's vector loads can read
    // past the last vertex.
    const bool shared = owner && std::all_of(primitives.begin(), primitives.end(), [](const MeshTriangles& p) { return p.padded; });
    // Only vertices that a triangle uses count, so stray ones do not widen the box.
    Bounds bounds;
    for (const MeshTriangles& prim : primitives)
        for (std::uint32_t index : prim.indices) bounds.encapsulate(prim.positions[index]);

    // Small meshes return before Embree is touched, so they get a collider even without a device.
    if (triangleTotal < kHierarchyTriangles) {
        auto shape = std::shared_ptr<CollisionShape>(new CollisionShape(nullptr, triangleTotal, vertexTotal));
        shape->bounds_ = bounds;
        if (shared) {
            shape->owner_ = std::move(owner);
            shape->primitives_.assign(primitives.begin(), primitives.end());
        } else {
            // One merged copy, numbered as the primitives run.
            shape->ownPositions_.reserve(vertexTotal);
            shape->ownIndices_.reserve(indexTotal);
            for (const MeshTriangles& prim : primitives) {
                // Taken before the insert, so it is the number of vertices already merged: after a
                // primitive of 4, index 2 of the next becomes 6.
                const auto base = static_cast<std::uint32_t>(shape->ownPositions_.size());
                shape->ownPositions_.insert(shape->ownPositions_.end(), prim.positions.begin(), prim.positions.end());
                for (std::uint32_t index : prim.indices) shape->ownIndices_.push_back(base + index);
            }
            // Added only once both vectors are full, since the entry views their storage and
            // growth could move it.
            shape->primitives_.push_back({shape->ownPositions_, shape->ownIndices_});
        }
        return shape;
    }

    RTCDevice device = EmbreeDevice::get();
    if (device == nullptr) {
        return nullptr;  // the device logged why
    }
    RTCScene scene = rtcNewScene(device);
    // Robust: a tap exactly on an edge between two triangles must not fall through.
    // Compact: about a third less memory, and the hierarchy refers to shared vertices in place.
    rtcSetSceneFlags(scene, RTC_SCENE_FLAG_ROBUST | RTC_SCENE_FLAG_COMPACT);
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_MEDIUM);
    std::vector<std::uint32_t> firstTriangle;
    if (shared) {
        // One geometry per primitive over the owner's arrays.
        std::uint32_t first = 0;
        for (const MeshTriangles& prim : primitives) {
            const std::size_t triangles = prim.indices.size() / 3;
            // Skipping an empty primitive leaves first unchanged, so later numbers still match
            // those of the plain list. Geometry ids then differ from primitive positions, which is
            // why the table goes by id.
            if (triangles == 0) continue;
            RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
            rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, prim.positions.data(), 0,
                                       sizeof(glm::vec3), prim.positions.size());
            rtcSetSharedGeometryBuffer(geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, prim.indices.data(), 0,
                                       3 * sizeof(std::uint32_t), triangles);
            rtcCommitGeometry(geometry);
            const unsigned id = rtcAttachGeometry(scene, geometry);
            rtcReleaseGeometry(geometry);  // the scene holds it
            if (firstTriangle.size() <= id) firstTriangle.resize(id + 1, 0);
            firstTriangle[id] = first;
            first += static_cast<std::uint32_t>(triangles);
        }
    } else {
        owner.reset();
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        // Embree allocates these with the padding its vector loads need past the last vertex.
        auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), vertexTotal));
        auto* triangles = static_cast<std::uint32_t*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(std::uint32_t), triangleTotal));
        // The geometry is not attached yet, so releasing the scene would not release it: both
        // references are dropped here.
        if (vertices == nullptr || triangles == nullptr) {
            rtcReleaseGeometry(geometry);
            rtcReleaseScene(scene);
            Log::line("[CollisionShape:create] Embree could not allocate " + std::to_string(triangleTotal) +
                      " triangles; no collider is built for this mesh.");
            return nullptr;
        }
        std::uint32_t base = 0;
        for (const MeshTriangles& prim : primitives) {
            for (const glm::vec3& v : prim.positions) {
                *vertices++ = v.x;
                *vertices++ = v.y;
                *vertices++ = v.z;
            }
            for (std::uint32_t index : prim.indices) {
                *triangles++ = base + index;
            }
            base += static_cast<std::uint32_t>(prim.positions.size());
        }
        rtcCommitGeometry(geometry);
        // As the only geometry it gets id 0, and its triangle numbers are already mesh-wide, so
        // firstTriangle stays empty.
        rtcAttachGeometryByID(scene, geometry, 0);
        rtcReleaseGeometry(geometry);  // the scene holds it
    }
    // The shape takes over the scene reference from here. The scene is not committed yet; that
    // cost falls on build.
    auto shape = std::shared_ptr<CollisionShape>(new CollisionShape(scene, triangleTotal, vertexTotal));
    shape->owner_ = std::move(owner);
    shape->firstTriangle_ = std::move(firstTriangle);
    shape->bounds_ = bounds;
    return shape;
}

}  // namespace engine
