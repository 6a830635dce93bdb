#include "engine/render/ClosedMeshes.h"

#include <cstdint>
#include <algorithm>

#include "engine/render/MeshData.h"

namespace engine {
namespace {

struct PositionKey {
    std::int32_t x, y, z;
    bool operator==(const PositionKey&) const = default;
};
struct PositionHash {
    std::size_t operator()(const PositionKey& k) const {
        return (static_cast<std::size_t>(k.x) * 73856093u) ^ (static_cast<std::size_t>(k.y) * 19349663u) ^
               (static_cast<std::size_t>(k.z) * 83492791u);
    }
};

// Corners closer than a hundred-thousandth of the mesh's size are one place: a seam made of
// sines and cosines (a sphere's) does not meet itself to the last bit.
constexpr float kWeld = 1e-5f;

PositionKey keyOf(const glm::vec3& p, const glm::vec3& origin, float step) {
    const glm::vec3 q = glm::round((p - origin) / step);
    return {static_cast<std::int32_t>(q.x), static_cast<std::int32_t>(q.y), static_cast<std::int32_t>(q.z)};
}

}  // namespace

bool ClosedMeshes::encloses(const MeshData& mesh) {
    if (mesh.indices.size() < 12) return false;  // fewer than four triangles enclose nothing
    // One number per place.
    std::unordered_map<PositionKey, std::uint32_t, PositionHash> places;
    places.reserve(mesh.positions.size());
    Bounds box;
    for (const glm::vec3& p : mesh.positions) box.encapsulate(p);
    const float step = std::max(glm::length(box.size()) * kWeld, 1e-12f);
    std::vector<std::uint32_t> placeOf(mesh.positions.size());
    for (std::size_t v = 0; v < mesh.positions.size(); ++v)
        placeOf[v] = places.emplace(keyOf(mesh.positions[v], box.min, step), static_cast<std::uint32_t>(places.size())).first->second;
    // Each edge counted +1 one way round and -1 the other: a closed surface sums to zero on all.
    std::unordered_map<std::uint64_t, int> balance;
    balance.reserve(mesh.indices.size());
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const std::uint32_t c[3] = {placeOf[mesh.indices[t]], placeOf[mesh.indices[t + 1]], placeOf[mesh.indices[t + 2]]};
        if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) continue;  // degenerate: no area, no edge
        for (int e = 0; e < 3; ++e) {
            const std::uint32_t a = c[e], b = c[(e + 1) % 3];
            const std::uint64_t key = a < b ? (std::uint64_t{a} << 32 | b) : (std::uint64_t{b} << 32 | a);
            balance[key] += a < b ? 1 : -1;
        }
    }
    if (balance.empty()) return false;
    for (const auto& [edge, sum] : balance)
        if (sum != 0) return false;
    return true;
}

bool ClosedMeshes::closed(const std::shared_ptr<const MeshData>& mesh) {
    if (!mesh) return false;
    auto it = known_.find(mesh.get());
    if (it != known_.end() && !it->second.alive.expired()) return it->second.closed;
    const bool result = encloses(*mesh);
    known_.insert_or_assign(mesh.get(), Known{mesh, result});
    return result;
}

void ClosedMeshes::collectGarbage() {
    std::erase_if(known_, [](const auto& k) { return k.second.alive.expired(); });
}

}  // namespace engine
