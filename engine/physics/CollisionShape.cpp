#include "engine/physics/CollisionShape.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/EmbreeDevice.h"

namespace engine {

CollisionShape::CollisionShape(RTCSceneTy* scene, std::size_t triangles, std::size_t vertices)
    : scene_(scene), triangleCount_(triangles), vertexCount_(vertices) {}

CollisionShape::~CollisionShape() {
    rtcReleaseScene(scene_);
}

void CollisionShape::build() const {
    std::call_once(buildOnce_, [this] {
        rtcCommitScene(scene_);
        built_.store(true, std::memory_order_release);
    });
}

std::shared_ptr<const CollisionShape> CollisionShape::create(std::span<const glm::vec3> positions,
                                                             std::span<const std::uint32_t> indices) {
    const MeshTriangles primitive{positions, indices};
    return create(std::span<const MeshTriangles>(&primitive, 1));
}

std::shared_ptr<const CollisionShape> CollisionShape::create(std::span<const MeshTriangles> primitives,
                                                             std::shared_ptr<const void> owner) {
    // Check everything before Embree sees it: it reads indices unchecked.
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
    if (vertexTotal > std::numeric_limits<std::uint32_t>::max()) {
        Log::line("[CollisionShape:create] Mesh has " + std::to_string(vertexTotal) +
                  " vertices, more than 32-bit indices reach; no collider is built for this mesh.");
        return nullptr;
    }

    RTCDevice device = EmbreeDevice::get();
    if (device == nullptr) {
        return nullptr;  // the device logged why
    }
    RTCScene scene = rtcNewScene(device);
    // Robust: a tap exactly on an edge between two triangles must not fall through.
    // Compact: about a third less memory for the many small hierarchies of a machine model,
    // and faster to build; a ray crosses only a few of them.
    rtcSetSceneFlags(scene, RTC_SCENE_FLAG_ROBUST | RTC_SCENE_FLAG_COMPACT);
    rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_MEDIUM);

    const std::size_t triangleTotal = indexTotal / 3;
    const bool shared = owner && std::all_of(primitives.begin(), primitives.end(), [](const MeshTriangles& p) { return p.padded; });
    std::vector<std::uint32_t> firstTriangle;
    if (shared) {
        // One geometry per primitive over the owner's arrays; with COMPACT the hierarchy refers
        // to their vertices instead of holding copies.
        std::uint32_t first = 0;
        for (const MeshTriangles& prim : primitives) {
            const std::size_t triangles = prim.indices.size() / 3;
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
    } else if (triangleTotal > 0) {
        RTCGeometry geometry = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        // Embree allocates these with the padding its vector loads need past the last vertex.
        auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), vertexTotal));
        auto* triangles = static_cast<std::uint32_t*>(rtcSetNewGeometryBuffer(
            geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(std::uint32_t), triangleTotal));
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
        rtcAttachGeometryByID(scene, geometry, 0);
        rtcReleaseGeometry(geometry);  // the scene holds it
    }
    if (!shared) owner.reset();
    auto shape = std::shared_ptr<CollisionShape>(new CollisionShape(scene, triangleTotal, vertexTotal));
    shape->owner_ = std::move(owner);
    shape->firstTriangle_ = std::move(firstTriangle);
    return shape;
}

}  // namespace engine
