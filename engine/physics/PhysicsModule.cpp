/*
 * Mirrors the transforms and active states of registered mesh colliders into the ray-cast world.
 * Registration stores the version and active state last sent, and syncOne() sends only what
 * differs from them. A ray cast or prepare() syncs every collider at once, while prepareAhead()
 * starts a sequence that endFrame() advances from Placing through Gathering to Idle.
 */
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
            // The raw pointer is followed only while the weak one is alive. Clearing registry_
            // keeps a later onDestroy() from calling into the destroyed module.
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
    // With 18 indices, submeshes (0, 6) and (6, 12) take next from 0 to 6 to 18, so they merge; a
    // gap, overlap or reordering breaks the chain.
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
            // first is clamped beforehand, so the subtraction cannot wrap: of 100 indices, a range
            // of 30 from 90 keeps 10.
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
    // Negative means never registered or already removed, so a second call does nothing.
    if (c.colliderId_ < 0) return;
    world_.remove(c.colliderId_);
    colliders_.erase(c.colliderId_);
    c.colliderId_ = -1;
    c.shape_.reset();
}

bool PhysicsModule::syncOne(int id, Tracked& t) {
    if (t.collider.expired()) {  // destroyed without its teardown (engine gone): forget it
        world_.remove(id);
        // The caller erases the map entry, because it holds the iterator.
        return false;
    }
    const bool active = t.raw->isActiveAndEnabled();
    if (active != t.active) {
        world_.setActive(id, active);
        t.active = active;
    }
    // A hidden collider's moves are not sent and its version stays old: recorded at 5 and moved to
    // 8 while hidden, it is placed when shown again.
    if (active) {
        std::uint64_t v = t.raw->transform().worldVersion();
        if (v != t.version) {
            world_.setTransform(id, t.raw->transform().localToWorld());
            t.version = v;
        }
    }
    return true;
}

void PhysicsModule::sync() {
    for (auto it = colliders_.begin(); it != colliders_.end();)
        it = syncOne(it->first, it->second) ? std::next(it) : colliders_.erase(it);
}

void PhysicsModule::prepareAhead() {
    aheadIds_.clear();
    aheadIds_.reserve(colliders_.size());
    // Ids are copied because colliders may come and go between frames; endFrame() looks each one
    // up again and skips those removed.
    for (const auto& entry : colliders_) aheadIds_.push_back(entry.first);
    aheadNext_ = 0;
    ahead_ = Ahead::Placing;
}

void PhysicsModule::endFrame() {
    if (ahead_ == Ahead::Idle) return;
    const auto until = std::chrono::steady_clock::now() + kSlice;
    if (ahead_ == Ahead::Placing) {
        for (std::size_t n = 0; aheadNext_ < aheadIds_.size(); ++n) {
            // The clock is read once per 64 colliders, so a call places at least 63 if that many
            // remain, and aheadNext_ resumes there next frame.
            if (n % 64 == 63 && std::chrono::steady_clock::now() >= until) return;
            const int id = aheadIds_[aheadNext_++];
            if (auto found = colliders_.find(id); found != colliders_.end() && !syncOne(id, found->second))
                colliders_.erase(found);
        }
        aheadIds_ = {};
        ahead_ = Ahead::Gathering;
        return;  // the boxes in the next frame's slice
    }
    // Stays in Gathering until commitSlice() reports that nothing is left, including the worker's
    // build.
    if (world_.commitSlice(until)) ahead_ = Ahead::Idle;
}

std::optional<PhysicsHit> PhysicsModule::raycast(const Ray& ray, std::span<const glm::vec4> keep) {
    sync();
    if (ahead_ == Ahead::Placing) {  // this ray brought every placement up to date
        aheadIds_ = {};
        ahead_ = Ahead::Gathering;
    }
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
    // Must precede the commit, which builds from the placements and active states sent here.
    sync();
    world_.commit();
    aheadIds_ = {};
    ahead_ = Ahead::Idle;
}

}  // namespace engine
