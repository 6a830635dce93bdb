#pragma once

#include <memory>
#include <unordered_map>

namespace engine {

struct MeshData;

// Which meshes enclose a volume: every edge, with corners that lie in one place taken as one
// (a model's vertices are split where normals or uvs change), is met as often in one direction
// as in the other. Only such a mesh gets a cap where a plane cuts it; an open one (a sheet, a
// cup) would show its inside as a bogus cut face. Worked out once per mesh, on first ask.
class ClosedMeshes {
public:
    bool closed(const std::shared_ptr<const MeshData>& mesh);
    // The test itself, uncached.
    static bool encloses(const MeshData& mesh);
    // Forgets meshes that no longer exist.
    void collectGarbage();

private:
    struct Known {
        std::weak_ptr<const MeshData> alive;  // an address alone could be reused by new data
        bool closed;
    };
    std::unordered_map<const MeshData*, Known> known_;
};

}  // namespace engine
