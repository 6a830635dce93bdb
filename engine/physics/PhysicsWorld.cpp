#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <thread>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/core/Log.h"
#include "engine/physics/EmbreeDevice.h"

namespace engine {
namespace {

bool isFinite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Embree inverts the instance transform to bring rays into the shape's space; a singular or
// non-finite transform would give it NaNs, so such colliders are kept out of the structure.
bool isInvertibleAffine(const glm::mat4& m) {
    for (int column = 0; column < 4; ++column) {
        if (!isFinite(glm::vec3(m[column]))) {
            return false;
        }
    }
    const glm::mat3 linear(m);
    const float det = glm::determinant(linear);
    if (!std::isfinite(det) || det == 0.0f) {
        return false;
    }
    const glm::mat3 inverse = glm::inverse(linear);
    return isFinite(inverse[0]) && isFinite(inverse[1]) && isFinite(inverse[2]);
}

// Thousands of small hierarchies build far faster side by side than one after another; each
// build is tiny, so Embree's own parallelism inside one build gains little.
void buildAll(std::vector<std::weak_ptr<const CollisionShape>>& pending) {
    std::vector<std::shared_ptr<const CollisionShape>> shapes;
    shapes.reserve(pending.size());
    for (const auto& weak : pending) {
        if (auto shape = weak.lock(); shape && !shape->isBuilt()) {
            shapes.push_back(std::move(shape));
        }
    }
    pending.clear();
    std::sort(shapes.begin(), shapes.end());
    shapes.erase(std::unique(shapes.begin(), shapes.end()), shapes.end());
    constexpr std::size_t kShapesPerThread = 64;  // below this a thread costs more than it saves
    const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threadCount = std::min({hardware, std::size_t{8}, shapes.size() / kShapesPerThread});
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < shapes.size(); i = next++) {
            shapes[i]->build();
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < threadCount; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer helpers; this thread still builds whatever is left
        }
    }
    work();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

}  // namespace

PhysicsWorld::PhysicsWorld() {
    RTCDevice device = EmbreeDevice::get();
    if (device == nullptr) {
        return;  // the device logged why; this world stays empty
    }
    scene_ = rtcNewScene(device);
    // Dynamic: the top level is rebuilt often (moves, hides, snapshots); fast builds beat a
    // slightly better tree for a few picking rays per frame.
    rtcSetSceneFlags(scene_, RTC_SCENE_FLAG_DYNAMIC | RTC_SCENE_FLAG_ROBUST);
    rtcSetSceneBuildQuality(scene_, RTC_BUILD_QUALITY_LOW);
}

PhysicsWorld::~PhysicsWorld() {
    if (scene_ != nullptr) {
        rtcReleaseScene(scene_);  // releases the instances; colliders_ then releases the shapes
    }
}

int PhysicsWorld::addCollider(std::shared_ptr<const CollisionShape> shape, const glm::mat4& world, std::uint64_t userId,
                              bool active) {
    if (!shape) {
        Log::line("[PhysicsWorld:addCollider] No shape for object " + std::to_string(userId) +
                  "; build one with CollisionShape::create first.");
        return -1;
    }
    if (scene_ == nullptr) {
        Log::line("[PhysicsWorld:addCollider] The ray-cast device is not available; object " +
                  std::to_string(userId) + " cannot be picked.");
        return -1;
    }
    if (nextId_ == std::numeric_limits<int>::max()) {
        Log::line("[PhysicsWorld:addCollider] Collider ids are used up; create a new world.");
        return -1;
    }

    Collider collider;
    collider.shape = std::move(shape);
    collider.world = world;
    collider.userId = userId;
    collider.active = active;
    collider.invertible = isInvertibleAffine(world);
    const int id = nextId_++;
    Collider& added = colliders_.emplace(id, std::move(collider)).first->second;
    sync(added, id);
    return id;
}

bool PhysicsWorld::remove(int colliderId) {
    Collider* collider = find(colliderId, "remove");
    if (collider == nullptr) {
        return false;
    }
    detach(*collider);
    colliders_.erase(colliderId);
    return true;
}

bool PhysicsWorld::setTransform(int colliderId, const glm::mat4& world) {
    Collider* collider = find(colliderId, "setTransform");
    if (collider == nullptr) {
        return false;
    }
    collider->world = world;
    collider->invertible = isInvertibleAffine(world);
    const bool wasAttached = collider->instance != nullptr;
    sync(*collider, colliderId);  // a newly attached instance gets the new transform right away
    // Otherwise only noted here: a turned model moves every collider each frame, and only the
    // frame of a tap needs Embree to know.
    if (wasAttached && collider->instance != nullptr && !collider->transformPending) {
        collider->transformPending = true;
        pendingTransforms_.push_back(colliderId);
    }
    dirty_ = true;
    return true;
}

bool PhysicsWorld::setActive(int colliderId, bool active) {
    Collider* collider = find(colliderId, "setActive");
    if (collider == nullptr) {
        return false;
    }
    collider->active = active;
    sync(*collider, colliderId);
    return true;
}

void PhysicsWorld::commit() const {
    if (!dirty_ || scene_ == nullptr) {
        return;
    }
    buildAll(unbuiltShapes_);  // Embree needs every instanced scene committed first
    for (int colliderId : pendingTransforms_) {
        const auto found = colliders_.find(colliderId);
        if (found != colliders_.end() && found->second.transformPending) {
            uploadTransform(found->second);
        }
    }
    pendingTransforms_.clear();
    rtcCommitScene(scene_);
    dirty_ = false;
}

std::optional<RaycastHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction) const {
    const float length = glm::length(direction);
    if (!isFinite(origin) || !std::isfinite(length) || length == 0.0f) {
        Log::line("[PhysicsWorld:raycast] Ray with origin (" + std::to_string(origin.x) + ", " +
                  std::to_string(origin.y) + ", " + std::to_string(origin.z) +
                  ") has no usable direction; nothing is hit.");
        return std::nullopt;
    }
    if (scene_ == nullptr) {
        return std::nullopt;
    }
    commit();

    // Unit direction: Embree then reports the distance as t, also through scaled instances,
    // because it does not renormalise the ray in the shape's space.
    const glm::vec3 dir = direction / length;
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit query{};
    query.ray.org_x = origin.x;
    query.ray.org_y = origin.y;
    query.ray.org_z = origin.z;
    query.ray.dir_x = dir.x;
    query.ray.dir_y = dir.y;
    query.ray.dir_z = dir.z;
    query.ray.tnear = 0.0f;
    query.ray.tfar = std::numeric_limits<float>::infinity();
    query.ray.mask = 0xFFFFFFFFu;
    query.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    query.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene_, &context, &query);

    const unsigned instanceId = query.hit.instID[0];
    if (query.hit.geomID == RTC_INVALID_GEOMETRY_ID || instanceId >= colliderByGeometry_.size()) {
        return std::nullopt;
    }
    const auto found = colliders_.find(colliderByGeometry_[instanceId]);
    if (found == colliders_.end()) {
        return std::nullopt;
    }
    const Collider& collider = found->second;

    RaycastHit hit;
    hit.userId = collider.userId;
    hit.colliderId = found->first;
    hit.distance = query.ray.tfar;
    hit.point = origin + dir * query.ray.tfar;
    hit.triangleIndex = collider.shape->triangleIndex(query.hit.geomID, query.hit.primID);
    // Embree's Ng is cross(v1 - v0, v2 - v0) in the shape's space: the counter-clockwise front
    // face. The inverse transpose carries it to world space and keeps it outward under mirroring
    // and non-uniform scale (the world winding flips with a mirror, the outside does not).
    const glm::vec3 localNormal(query.hit.Ng_x, query.hit.Ng_y, query.hit.Ng_z);
    const glm::vec3 worldNormal = glm::transpose(glm::inverse(glm::mat3(collider.world))) * localNormal;
    const float normalLength = glm::length(worldNormal);
    hit.normal = normalLength > 0.0f && std::isfinite(normalLength) ? worldNormal / normalLength : -dir;
    return hit;
}

PhysicsWorld::Collider* PhysicsWorld::find(int colliderId, const char* operation) {
    const auto found = colliders_.find(colliderId);
    if (found == colliders_.end()) {
        Log::line(std::string("[PhysicsWorld:") + operation + "] No collider " + std::to_string(colliderId) +
                  " in this world (removed already, or from another world); nothing changed.");
        return nullptr;
    }
    return &found->second;
}

void PhysicsWorld::sync(Collider& collider, int colliderId) {
    const bool wanted = collider.active && collider.invertible;
    if (wanted && collider.instance == nullptr) {
        attach(collider, colliderId);
    } else if (!wanted && collider.instance != nullptr) {
        detach(collider);
    }
}

void PhysicsWorld::attach(Collider& collider, int colliderId) {
    if (!collider.shape->isBuilt()) {
        unbuiltShapes_.push_back(collider.shape);
    }
    RTCGeometry instance = rtcNewGeometry(EmbreeDevice::get(), RTC_GEOMETRY_TYPE_INSTANCE);
    rtcSetGeometryInstancedScene(instance, collider.shape->embreeScene());
    rtcSetGeometryTimeStepCount(instance, 1);
    collider.instance = instance;
    uploadTransform(collider);
    collider.geometryId = rtcAttachGeometry(scene_, instance);
    rtcReleaseGeometry(instance);  // scene_ holds it until it is detached
    if (colliderByGeometry_.size() <= collider.geometryId) {
        colliderByGeometry_.resize(collider.geometryId + 1, -1);
    }
    colliderByGeometry_[collider.geometryId] = colliderId;
    dirty_ = true;
}

void PhysicsWorld::detach(Collider& collider) {
    if (collider.instance == nullptr) {
        return;
    }
    rtcDetachGeometry(scene_, collider.geometryId);  // releases the instance
    colliderByGeometry_[collider.geometryId] = -1;
    collider.instance = nullptr;
    collider.transformPending = false;
    dirty_ = true;
}

void PhysicsWorld::uploadTransform(const Collider& collider) const {
    float affine[12];
    for (int column = 0; column < 4; ++column) {
        affine[column * 3 + 0] = collider.world[column][0];
        affine[column * 3 + 1] = collider.world[column][1];
        affine[column * 3 + 2] = collider.world[column][2];
    }
    rtcSetGeometryTransform(collider.instance, 0, RTC_FORMAT_FLOAT3X4_COLUMN_MAJOR, affine);
    rtcCommitGeometry(collider.instance);
    collider.transformPending = false;
    dirty_ = true;
}

}  // namespace engine
