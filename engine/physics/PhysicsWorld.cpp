#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "engine/core/Log.h"
#include "engine/core/WorkerPool.h"
#include "engine/physics/EmbreeDevice.h"

namespace engine {
namespace {

bool isFinite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Rays are brought into a shape's space by the inverse transform; a singular or non-finite
// transform would give NaNs, so such colliders are kept out of the structure.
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

// Whether the ray meets the box between its tnear and tfar (boundaries included).
bool reachesBox(const Bounds& box, const RTCRay& ray) {
    const float origin[3] = {ray.org_x, ray.org_y, ray.org_z};
    const float direction[3] = {ray.dir_x, ray.dir_y, ray.dir_z};
    float enter = ray.tnear;
    float leave = ray.tfar;
    for (int axis = 0; axis < 3; ++axis) {
        const float low = box.min[axis] - origin[axis];
        const float high = box.max[axis] - origin[axis];
        if (direction[axis] == 0.0f) {
            if (low > 0.0f || high < 0.0f) return false;
            continue;
        }
        const float inverse = 1.0f / direction[axis];
        const float a = low * inverse;
        const float b = high * inverse;
        enter = std::max(enter, std::min(a, b));
        leave = std::min(leave, std::max(a, b));
        // A little slack for rounding: a ray along a face of the box still reaches it.
        if (enter > leave + 1e-6f * std::max(1.0f, std::abs(leave))) return false;
    }
    return true;
}

// The hierarchies a ray reached unbuilt: several are built side by side, each on its own thread.
void buildAll(std::vector<const CollisionShape*>& pending) {
    std::sort(pending.begin(), pending.end());
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    const std::size_t threads = std::min<std::size_t>(8, pending.size());  // threads, the caller included
    WorkerPool::shared().parallelFor(
        pending.size(), [&](std::size_t i) { pending[i]->build(); }, threads > 0 ? threads - 1 : 0);
    pending.clear();
}

}  // namespace

// The ray's state in the top level: Embree's context first, so a callback can find the rest.
struct PhysicsWorldCallbacks {
    RTCIntersectContext context;
    const PhysicsWorld* world = nullptr;
    std::uint32_t triangle = 0;
    std::vector<const CollisionShape*> unbuilt;  // hierarchies this pass reached before they stood

    static void boundsOf(const RTCBoundsFunctionArguments* args) {
        const auto* world = static_cast<const PhysicsWorld*>(args->geometryUserPtr);
        const Bounds& box = world->partList_[args->primID].box;
        args->bounds_o->lower_x = box.min.x;
        args->bounds_o->lower_y = box.min.y;
        args->bounds_o->lower_z = box.min.z;
        args->bounds_o->upper_x = box.max.x;
        args->bounds_o->upper_y = box.max.y;
        args->bounds_o->upper_z = box.max.z;
    }

    // A ray that reached a collider's box meets its shape in the shape's space. The direction is
    // turned but not renormalised there, so a distance along it is the world distance.
    static void intersectPart(const RTCIntersectFunctionNArguments* args) {
        if (args->N != 1 || !args->valid[0]) return;
        auto* query = reinterpret_cast<PhysicsWorldCallbacks*>(args->context);
        auto* rayhit = reinterpret_cast<RTCRayHit*>(args->rayhit);
        const PhysicsWorld::Part& part = query->world->partList_[args->primID];
        RTCRay& ray = rayhit->ray;
        // Embree hands a callback every primitive of a leaf it enters, not only those whose box
        // the ray meets: the box is tested here, so a shape is built (or searched) only when
        // the ray really comes that near.
        if (!reachesBox(part.box, ray)) return;
        const CollisionShape& shape = *part.collider->shape;
        if (!shape.isBuilt() && shape.hasHierarchy()) {
            // Built after this pass (not inside Embree's traversal), and the ray cast again.
            query->unbuilt.push_back(&shape);
            return;
        }
        const glm::vec3 origin(part.toShape * glm::vec4(ray.org_x, ray.org_y, ray.org_z, 1.0f));
        const glm::vec3 direction(glm::mat3(part.toShape) * glm::vec3(ray.dir_x, ray.dir_y, ray.dir_z));
        const auto hit = shape.intersect(origin, direction, ray.tnear, ray.tfar);
        if (!hit) return;
        ray.tfar = hit->distance;
        rayhit->hit.geomID = args->geomID;
        rayhit->hit.primID = args->primID;
        rayhit->hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
        rayhit->hit.Ng_x = hit->normal.x;
        rayhit->hit.Ng_y = hit->normal.y;
        rayhit->hit.Ng_z = hit->normal.z;
        query->triangle = hit->triangle;
    }
};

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
    RTCGeometry parts = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_USER);
    rtcSetGeometryUserPrimitiveCount(parts, 0);
    rtcSetGeometryUserData(parts, this);
    rtcSetGeometryBoundsFunction(parts, PhysicsWorldCallbacks::boundsOf, nullptr);
    rtcSetGeometryIntersectFunction(parts, PhysicsWorldCallbacks::intersectPart);
    rtcCommitGeometry(parts);
    rtcAttachGeometry(scene_, parts);
    rtcReleaseGeometry(parts);  // scene_ holds it
    parts_ = parts;
}

PhysicsWorld::~PhysicsWorld() {
    settle();
    if (scene_ != nullptr) {
        rtcReleaseScene(scene_);  // colliders_ then releases the shapes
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
    const int id = nextId_++;
    colliders_.emplace(id, std::move(collider));
    changed();
    return id;
}

bool PhysicsWorld::remove(int colliderId) {
    if (find(colliderId, "remove") == nullptr) {
        return false;
    }
    colliders_.erase(colliderId);
    changed();
    return true;
}

bool PhysicsWorld::setTransform(int colliderId, const glm::mat4& world) {
    Collider* collider = find(colliderId, "setTransform");
    if (collider == nullptr) {
        return false;
    }
    // Only noted here: a turned model moves every collider each frame, and only the frame of a
    // tap needs the top level to know.
    collider->world = world;
    changed();
    return true;
}

bool PhysicsWorld::setActive(int colliderId, bool active) {
    Collider* collider = find(colliderId, "setActive");
    if (collider == nullptr) {
        return false;
    }
    if (collider->active != active) {
        collider->active = active;
        changed();
    }
    return true;
}

std::optional<PhysicsWorld::Part> PhysicsWorld::partOf(int id, const Collider& collider) {
    if (!collider.active || !isInvertibleAffine(collider.world) || collider.shape->bounds().empty()) return std::nullopt;
    // Affine: the last row is ignored, as documented.
    const glm::mat3 inverse = glm::inverse(glm::mat3(collider.world));
    glm::mat4 toShape(inverse);
    toShape[3] = glm::vec4(-(inverse * glm::vec3(collider.world[3])), 1.0f);
    Bounds box = collider.shape->bounds().transformed(collider.world);
    // A box of no depth (a flat part facing an axis) must still be met by a ray.
    const glm::vec3 slack = glm::max(glm::abs(box.min), glm::abs(box.max)) * 1e-6f + 1e-7f;
    box.min -= slack;
    box.max += slack;
    return Part{id, &collider, toShape, box};
}

void PhysicsWorld::settle() const {
    if (!build_) return;
    if (!build_->claimed.exchange(true))
        rtcCommitScene(scene_);  // not started yet: built here rather than after the pool's queue
    else
        building_.get();
    build_.reset();
    building_ = {};
}

// The top level over parts; built on a worker, which reads only the parts' boxes (boundsOf),
// so the colliders may change meanwhile: a change marks the world dirty, and whatever reads the
// top level next waits for this build first (settle).
void PhysicsWorld::launch(std::vector<Part> parts) const {
    settle();
    partList_ = std::move(parts);
    rtcSetGeometryUserPrimitiveCount(parts_, static_cast<unsigned>(partList_.size()));
    rtcCommitGeometry(parts_);
    build_ = std::make_shared<Build>();
    building_ = build_->done.get_future();
    WorkerPool::shared().submit([scene = scene_, build = build_] {
        if (build->claimed.exchange(true)) return;  // the world built it itself meanwhile
        rtcCommitScene(scene);
        build->done.set_value();
    });
}

void PhysicsWorld::commit() const {
    if (!dirty_ || scene_ == nullptr) {
        settle();
        return;
    }
    settle();
    partList_.clear();
    partList_.reserve(colliders_.size());
    for (const auto& [id, collider] : colliders_)
        if (auto part = partOf(id, collider)) partList_.push_back(*part);
    rtcSetGeometryUserPrimitiveCount(parts_, static_cast<unsigned>(partList_.size()));
    rtcCommitGeometry(parts_);
    rtcCommitScene(scene_);
    dirty_ = false;
}

bool PhysicsWorld::commitSlice(std::chrono::steady_clock::time_point until) {
    using Clock = std::chrono::steady_clock;
    Gathering& g = gathering_;
    if (scene_ == nullptr) return true;
    if (!dirty_ && !g.on) {  // up to date, once the worker's build is done
        if (!build_) return true;
        if (!build_->claimed.load() || building_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
        settle();
        return true;
    }
    if (!dirty_) {  // a ray cast applied everything meanwhile
        g = {};
        return true;
    }
    if (!g.on) {
        g = {};
        g.on = true;
        g.changes = changes_;
        g.ids.reserve(colliders_.size());
        for (const auto& entry : colliders_) g.ids.push_back(entry.first);
        g.parts.reserve(g.ids.size());
    } else if (g.changes != changes_) {  // changed while gathered: what was gathered is stale
        g = {};
        return true;
    }
    for (std::size_t n = 0; g.next < g.ids.size(); ++n) {
        if (n % 64 == 63 && Clock::now() >= until) return false;
        const int id = g.ids[g.next++];
        if (const auto found = colliders_.find(id); found != colliders_.end())
            if (auto part = partOf(id, found->second)) g.parts.push_back(*part);
    }
    launch(std::move(g.parts));
    g = {};
    dirty_ = false;
    return false;  // true once the build is done
}

std::optional<RaycastHit> PhysicsWorld::raycast(glm::vec3 origin, glm::vec3 direction,
                                                std::span<const glm::vec4> keep) const {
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

    // Unit direction: the distance along it is the world distance, in every shape's space too.
    const glm::vec3 dir = direction / length;
    // The kept side of every plane together is convex, so the ray stays in it over one stretch:
    // searching only that stretch passes over what is cut away and finds the next hit behind.
    float nearest = 0.0f;
    float farthest = std::numeric_limits<float>::infinity();
    for (const glm::vec4& plane : keep) {
        const glm::vec3 normal(plane);
        if (!isFinite(normal) || !std::isfinite(plane.w) || normal == glm::vec3(0.0f)) continue;
        const float start = glm::dot(normal, origin) + plane.w;
        const float rate = glm::dot(normal, dir);
        if (rate == 0.0f) {
            if (start < 0.0f) return std::nullopt;  // runs along the plane on the side cut away
            continue;
        }
        const float crossing = -start / rate;
        if (rate > 0.0f)
            nearest = std::max(nearest, crossing);
        else
            farthest = std::min(farthest, crossing);
    }
    if (!(nearest <= farthest)) return std::nullopt;
    PhysicsWorldCallbacks query;
    rtcInitIntersectContext(&query.context);
    query.world = this;
    RTCRayHit rayhit;
    // A pass that reaches unbuilt hierarchies builds them and runs again. The second pass reaches
    // no box the first did not (its nearest hit can only come closer), so two passes are the most.
    do {
        buildAll(query.unbuilt);
        query.triangle = 0;
        rayhit = EmbreeDevice::rayQuery(origin, dir, nearest, farthest);
        rtcIntersect1(scene_, &query.context, &rayhit);
    } while (!query.unbuilt.empty());

    if (rayhit.hit.geomID == RTC_INVALID_GEOMETRY_ID || rayhit.hit.primID >= partList_.size()) {
        return std::nullopt;
    }
    const int colliderId = partList_[rayhit.hit.primID].id;
    const Collider& collider = *partList_[rayhit.hit.primID].collider;

    RaycastHit hit;
    hit.userId = collider.userId;
    hit.colliderId = colliderId;
    hit.distance = rayhit.ray.tfar;
    hit.point = origin + dir * rayhit.ray.tfar;
    hit.triangleIndex = query.triangle;
    // The shape's Ng is cross(v1 - v0, v2 - v0) in its own space: the counter-clockwise front
    // face. The inverse transpose carries it to world space and keeps it outward under mirroring
    // and non-uniform scale (the world winding flips with a mirror, the outside does not).
    const glm::vec3 localNormal(rayhit.hit.Ng_x, rayhit.hit.Ng_y, rayhit.hit.Ng_z);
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

}  // namespace engine
