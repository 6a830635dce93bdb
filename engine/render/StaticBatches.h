#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Bounds.h"
#include "engine/render/GpuGeometry.h"
#include "engine/render/Material.h"

namespace engine {

class Frustum;
class MeshRenderer;
struct MeshData;

// Opaque submeshes that stay where they are, baked into world space in one buffer per material,
// so a model of thousands of parts costs a few draw calls a frame. Each part keeps its own index
// range: only the ranges of parts drawn this frame are drawn (neighbours merged into one range,
// the ranges of a batch in one multi-draw call), so hiding, isolating and culling stay exact
// without touching the buffers.
//
// A part is drawn from a batch while the batch holds its mesh at its world matrix and its
// material (read live) draws like the batch's: a copy of the model in the same place (a view
// brought back by undo) is drawn from the same batches. Parts whose own copies of a material
// draw alike share a batch. Anything else (a part moved, a material
// swapped for a highlight, a part shown that was hidden at baking) is drawn by the caller one
// object at a time. Many new parts are baked at once; when many changed parts have stood still
// for a frame, the batches are baked again from what is drawn now; parts that keep moving are
// never baked.
class StaticBatches {
public:
    StaticBatches() = default;
    ~StaticBatches();
    StaticBatches(const StaticBatches&) = delete;
    StaticBatches& operator=(const StaticBatches&) = delete;

    // A material and placement a batch can hold: lit opaque or cut-out "Standard", not mirrored.
    static bool accepts(const Material& m, const glm::mat4& model);

    void beginFrame();
    // True when this part is drawn by a batch this frame (queued when it is in view). Otherwise
    // the caller draws it, and it counts towards the next baking.
    bool claim(const MeshRenderer& renderer, std::size_t submesh, const glm::mat4& model, const Material& material,
               const Frustum& frustum);
    // Bakes at once when many parts no batch has seen are offered (a model just opened, a view
    // brought back), so they are never drawn one by one; true when it did: offer them again.
    bool bakeNewParts();
    // Draws the queued ranges; `apply` sets a batch's material. Returns the draw calls made.
    std::size_t draw(const std::function<void(const Material&)>& apply);
    // Bakes again when the parts drawn one by one have stood still; drops batches nothing uses.
    void endFrame();

    std::size_t batchCount() const { return batches_.size(); }

private:
    struct Key {  // a submesh of a mesh; copies of an object share it
        const MeshData* mesh;
        std::size_t submesh;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.mesh) ^ (k.submesh * 0x9E3779B97F4A7C15ull);
        }
    };
    struct Entry {
        std::weak_ptr<const MeshData> meshAlive;  // the address alone could be reused by new data
        glm::mat4 model;
        Bounds world;
        std::size_t batch;
        std::uint32_t firstIndex;
        std::uint32_t indexCount;
    };
    struct Batch {
        GpuGeometry geometry;
        std::unique_ptr<Material> look;     // the parts' material as baked; each part's is compared live
        const Material* matched = nullptr;  // a part's material found to draw like it this frame
        std::vector<std::size_t> queued;    // entries in view this frame
    };
    struct Part {  // a part as drawn this frame, for the next baking
        Key key;
        const MeshRenderer* renderer;
        const Material* material;
        glm::mat4 model;
    };
    void bake();
    void release();

    std::vector<Batch> batches_;
    std::vector<Entry> entries_;
    std::unordered_multimap<Key, std::size_t, KeyHash> index_;
    std::unordered_set<const MeshRenderer*> bakedRenderers_;  // to tell new parts from changed ones
    std::vector<Part> parts_;      // every part offered this frame
    std::size_t missed_ = 0;       // of those, the ones no batch held
    std::size_t unknown_ = 0;      // of those, the ones no batch has seen
    std::uint64_t missSignature_ = 0, lastMissSignature_ = 1;
    std::size_t idleFrames_ = 0;
    bool multiDraw_ = false;
    bool desktopMultiDraw_ = false;
    bool checkedMultiDraw_ = false;
    std::vector<int> counts_;
    std::vector<const void*> offsets_;
};

}  // namespace engine
