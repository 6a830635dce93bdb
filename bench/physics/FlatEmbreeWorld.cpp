/*
 * Flattens all parts into one Embree triangle mesh in world space and maps a hit triangle back to
 * its part. The constructor appends parts in model order, and pick() depends on that order. The
 * device is watched before the scene exists, so the scene's memory is counted.
 */
#include "FlatEmbreeWorld.h"

#include <limits>

#include <glm/vec4.hpp>

#include "MemoryMeter.h"

namespace physics_bench {

FlatEmbreeWorld::FlatEmbreeWorld(const SyntheticModel& model) {
    device_ = rtcNewDevice(nullptr);
    MemoryMeter::watch(device_);
    scene_ = rtcNewScene(device_);
    rtcSetSceneFlags(scene_, RTC_SCENE_FLAG_ROBUST);  // as the engine's shapes
    rtcSetSceneBuildQuality(scene_, RTC_BUILD_QUALITY_MEDIUM);
    std::size_t vertexCount = 0;
    for (const auto& part : model.parts) {
        vertexCount += part.positions.size();
    }
    RTCGeometry geometry = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vertices = static_cast<float*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), vertexCount));
    auto* indices = static_cast<std::uint32_t*>(rtcSetNewGeometryBuffer(
        geometry, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(std::uint32_t), model.triangleCount()));
    // Indices are local to a part, so each is shifted by the vertices written before it: after a
    // part of 4 vertices, index 2 becomes 6.
    std::uint32_t base = 0;
    for (const auto& part : model.parts) {
        for (const glm::vec3& p : part.positions) {
            const glm::vec4 w = part.world * glm::vec4(p, 1.0f);
            *vertices++ = w.x;
            *vertices++ = w.y;
            *vertices++ = w.z;
        }
        for (std::uint32_t index : part.indices) {
            *indices++ = base + index;
        }
        base += static_cast<std::uint32_t>(part.positions.size());
    }
    // The geometry must be committed after its buffers are filled and before the scene is
    // committed, which builds the hierarchy.
    rtcCommitGeometry(geometry);
    rtcAttachGeometry(scene_, geometry);
    // The attached scene holds its own reference, so this one can go.
    rtcReleaseGeometry(geometry);
    rtcCommitScene(scene_);
}

FlatEmbreeWorld::~FlatEmbreeWorld() {
    rtcReleaseScene(scene_);
    rtcReleaseDevice(device_);
}

std::optional<std::uint64_t> FlatEmbreeWorld::pick(const engine::Ray& ray) const {
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit query{};
    query.ray.org_x = ray.origin.x;
    query.ray.org_y = ray.origin.y;
    query.ray.org_z = ray.origin.z;
    query.ray.dir_x = ray.direction.x;
    query.ray.dir_y = ray.direction.y;
    query.ray.dir_z = ray.direction.z;
    query.ray.tfar = std::numeric_limits<float>::infinity();
    query.ray.mask = 0xFFFFFFFFu;
    query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene_, &context, &query);
    if (query.hit.geomID == RTC_INVALID_GEOMETRY_ID) {
        return std::nullopt;
    }
    // Works only while every part has exactly kTrianglesPerPart triangles: at 100 per part,
    // triangle 250 belongs to part 2.
    return query.hit.primID / SyntheticModel::kTrianglesPerPart;
}

}  // namespace physics_bench
