#include "engine/physics/Physics.h"

#include <unordered_map>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/CollisionShapeCache.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

struct Tracked {
    std::weak_ptr<Component> collider;
    MeshCollider* raw;
    std::uint64_t version = ~0ull;
    bool active = true;
};

struct PhysicsState {
    PhysicsWorld world;
    CollisionShapeCache shapes;
    std::unordered_map<int, Tracked> colliders;
};

PhysicsState& state() {
    static PhysicsState s;
    return s;
}

}  // namespace

int Physics::add(MeshCollider& c) {
    Mesh mesh = c.sharedMesh;
    if (!mesh)
        if (auto* r = c.gameObject().getComponent<MeshRenderer>()) mesh = r->mesh;
    if (!mesh || !mesh.data()) {
        Log::line("[MeshCollider] " + c.gameObject().name() + " has no mesh to collide with.");
        return -1;
    }
    const MeshData& d = *mesh.data();
    std::vector<MeshTriangles> parts;
    if (d.submeshes.empty()) {
        parts.push_back({d.positions, d.indices});
    } else {
        for (const auto& sm : d.submeshes)
            parts.push_back({d.positions, std::span<const std::uint32_t>(d.indices).subspan(sm.firstIndex, sm.indexCount)});
    }
    auto& s = state();
    c.shape_ = s.shapes.getOrCreate(std::static_pointer_cast<const void>(mesh.shared()), parts);
    if (!c.shape_) return -1;
    const bool active = c.gameObject().activeInHierarchy();
    int id = s.world.addCollider(c.shape_, c.transform().localToWorld(), c.id(), active);
    s.colliders[id] = Tracked{c.weak_from_this(), &c, c.transform().worldVersion(), active};
    return id;
}

void Physics::remove(MeshCollider& c) {
    if (c.colliderId_ < 0) return;
    auto& s = state();
    s.world.remove(c.colliderId_);
    s.colliders.erase(c.colliderId_);
    c.colliderId_ = -1;
    c.shape_.reset();
}

void Physics::sync() {
    auto& s = state();
    for (auto it = s.colliders.begin(); it != s.colliders.end();) {
        Tracked& t = it->second;
        if (t.collider.expired()) {  // destroyed without its teardown (engine gone): forget it
            s.world.remove(it->first);
            it = s.colliders.erase(it);
            continue;
        }
        const bool active = t.raw->isActiveAndEnabled();
        if (active != t.active) {
            s.world.setActive(it->first, active);
            t.active = active;
        }
        if (active) {
            std::uint64_t v = t.raw->transform().worldVersion();
            if (v != t.version) {
                s.world.setTransform(it->first, t.raw->transform().localToWorld());
                t.version = v;
            }
        }
        ++it;
    }
}

std::optional<PhysicsHit> Physics::raycast(const ScreenRay& ray) {
    sync();
    auto hit = state().world.raycast(ray.origin, ray.direction);
    if (!hit) return std::nullopt;
    auto it = state().colliders.find(hit->colliderId);
    if (it == state().colliders.end() || it->second.collider.expired()) return std::nullopt;
    PhysicsHit out;
    out.collider = it->second.raw;
    out.object = &out.collider->gameObject();
    out.distance = hit->distance;
    out.point = hit->point;
    out.normal = hit->normal;
    return out;
}

void Physics::prepare() {
    sync();
    state().world.commit();
}

std::size_t Physics::colliderCount() { return state().colliders.size(); }





}  // namespace engine
