#pragma once

// Internal to engine/physics: the only header of the module that includes Embree.
#include <embree3/rtcore.h>
#include <glm/vec3.hpp>

namespace engine {

// The process's one Embree device, created on first use (thread-safe) and released at exit.
// Embree's scenes hold their own reference, so shapes that outlive the exit still work.
// Every Embree error on the device is written to the log with its code and message.
class EmbreeDevice {
public:
    // Null when Embree could not start (logged once); callers then build nothing and hit nothing.
    static RTCDevice get();

    // A query for rtcIntersect1: the ray from origin along direction between near and far, every
    // geometry's mask, no hit yet.
    static RTCRayHit rayQuery(const glm::vec3& origin, const glm::vec3& direction, float near, float far) {
        RTCRayHit query{};
        query.ray.org_x = origin.x;
        query.ray.org_y = origin.y;
        query.ray.org_z = origin.z;
        query.ray.dir_x = direction.x;
        query.ray.dir_y = direction.y;
        query.ray.dir_z = direction.z;
        query.ray.tnear = near;
        query.ray.tfar = far;
        query.ray.mask = 0xFFFFFFFFu;
        query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        query.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        return query;
    }
};

}  // namespace engine
