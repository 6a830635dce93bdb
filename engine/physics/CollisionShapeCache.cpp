/*
 * Finds or makes the shape of a mesh: an entry is looked up by the address of the mesh data, then
 * checked to still belong to that same data. Both pointers in an entry are weak, so the cache
 * itself keeps neither mesh nor shape alive. Dead entries stay in the table until an insertion
 * triggers a sweep.
 */
#include "engine/physics/CollisionShapeCache.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Compares ownership rather than addresses, so other data at a reused address does not match.
bool sameOwner(const std::weak_ptr<const void>& a, const std::shared_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

std::shared_ptr<const CollisionShape> CollisionShapeCache::getOrCreate(const std::shared_ptr<const void>& meshData,
                                                                       std::span<const MeshTriangles> primitives) {
    if (!meshData) {
        Log::line("[CollisionShapeCache:getOrCreate] No mesh data given; pass the mesh's shared data as the key.");
        return nullptr;
    }
    const auto found = entries_.find(meshData.get());
    if (found != entries_.end() && !found->second.mesh.expired() && sameOwner(found->second.mesh, meshData)) {
        if (auto shape = found->second.shape.lock()) {
            return shape;
        }
    }
    auto shape = CollisionShape::create(primitives, meshData);
    if (!shape) {
        return nullptr;
    }
    entries_[meshData.get()] = Entry{meshData, shape};
    // The local handle keeps the new shape alive, so the sweep cannot drop the entry just stored.
    pruneIfLarge();
    return shape;
}

std::size_t CollisionShapeCache::liveShapeCount() const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& item) {
        return !item.second.mesh.expired() && !item.second.shape.expired();
    }));
}

void CollisionShapeCache::pruneIfLarge() {
    // Dead entries cost a few words each; sweep them when the table has doubled since the last sweep.
    if (entries_.size() < pruneAt_) {
        return;
    }
    std::erase_if(entries_, [](const auto& item) { return item.second.mesh.expired() || item.second.shape.expired(); });
    // With 40 survivors the next sweep comes at 80 entries; with 10 it stays at 64.
    pruneAt_ = std::max<std::size_t>(64, entries_.size() * 2);
}

}  // namespace engine
