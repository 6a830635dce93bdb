#include "engine/physics/PhysicsModule.h"

#include <algorithm>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {
PhysicsModule* s_module = nullptr;
}

PhysicsModule::PhysicsModule() { s_module = this; }  // the registry's base refuses a second one

PhysicsModule::~PhysicsModule() {
    // Colliders that outlive the module keep their shapes but are no longer tracked.
    for (auto& [id, t] : colliders_)
        if (!t.collider.expired()) {
            t.raw->colliderId_ = -1;
            t.raw->shape_.reset();
            t.raw->registry_ = nullptr;
        }
    if (s_module == this) s_module = nullptr;
}

PhysicsModule* PhysicsModule::current() { return s_module; }

int PhysicsModule::add(MeshCollider& c) {
    Mesh mesh = c.sharedMesh;
    if (!mesh)
        if (auto* r = c.gameObject().getComponent<MeshRenderer>()) mesh = r->mesh;
    if (!mesh || !mesh.data()) {
        Log::line("[MeshCollider] " + c.gameObject().name() + " has no mesh to collide with.");
        return -1;
    }
    const MeshData& d = *mesh.data();
    const bool padded = d.positionsPadded();
    // Submeshes that follow each other over the whole index list are one primitive: the same
    // triangles in the same order, in one Embree geometry.
    bool contiguous = true;
    std::size_t next = 0;
    for (const auto& sm : d.submeshes) {
        contiguous = contiguous && sm.firstIndex == next;
        next = std::size_t{sm.firstIndex} + sm.indexCount;
    }
    contiguous = contiguous && next == d.indices.size();
    std::vector<MeshTriangles> parts;
    if (d.submeshes.empty() || contiguous) {
        parts.push_back({d.positions, d.indices, padded});
    } else {
        for (const auto& sm : d.submeshes) {
            // A range past the end is cut at the end; the shape's checks see what is left.
            const std::size_t first = std::min<std::size_t>(sm.firstIndex, d.indices.size());
            const std::size_t count = std::min<std::size_t>(sm.indexCount, d.indices.size() - first);
            parts.push_back({d.positions, std::span<const std::uint32_t>(d.indices).subspan(first, count), padded});
        }
    }
    c.shape_ = shapes_.getOrCreate(std::static_pointer_cast<const void>(mesh.shared()), parts);
    if (!c.shape_) return -1;
    const bool active = c.gameObject().activeInHierarchy();
    int id = world_.addCollider(c.shape_, c.transform().localToWorld(), c.id(), active);
    colliders_[id] = Tracked{c.weak_from_this(), &c, c.transform().worldVersion(), active};
    return id;
}

void PhysicsModule::remove(MeshCollider& c) {
    if (c.colliderId_ < 0) return;
    world_.remove(c.colliderId_);
    colliders_.erase(c.colliderId_);
    c.colliderId_ = -1;
    c.shape_.reset();
}

void PhysicsModule::sync() {
    for (auto it = colliders_.begin(); it != colliders_.end();) {
        Tracked& t = it->second;
        if (t.collider.expired()) {  // destroyed without its teardown (engine gone): forget it
            world_.remove(it->first);
            it = colliders_.erase(it);
            continue;
        }
        const bool active = t.raw->isActiveAndEnabled();
        if (active != t.active) {
            world_.setActive(it->first, active);
            t.active = active;
        }
        if (active) {
            std::uint64_t v = t.raw->transform().worldVersion();
            if (v != t.version) {
                world_.setTransform(it->first, t.raw->transform().localToWorld());
                t.version = v;
            }
        }
        ++it;
    }
}

std::optional<PhysicsHit> PhysicsModule::raycast(const Ray& ray, std::span<const glm::vec4> keep) {
    sync();
    auto hit = world_.raycast(ray.origin, ray.direction, keep);
    if (!hit) return std::nullopt;
    auto it = colliders_.find(hit->colliderId);
    if (it == colliders_.end() || it->second.collider.expired()) return std::nullopt;
    PhysicsHit out;
    out.collider = it->second.raw;
    out.object = &out.collider->gameObject();
    out.distance = hit->distance;
    out.point = hit->point;
    out.normal = hit->normal;
    out.triangle = hit->triangleIndex;
    return out;
}

void PhysicsModule::prepare() {
    sync();
    world_.commit();
}

}  // namespace engine
