#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Bounds.h"
#include "engine/render/Color.h"
#include "engine/render/CutPlanes.h"
#include "engine/render/GpuGeometry.h"
#include "engine/render/Material.h"

namespace engine {

class ClosedMeshes;
class Frustum;
class MeshRenderer;
struct MeshData;

// Opaque submeshes that stay where they are, baked into world space in one buffer per material,
// so a model of thousands of parts costs a few draw calls a frame. Each part keeps its own index
// range: only the ranges of parts drawn this frame are drawn (neighbours merged into one range,
// the ranges of a batch in one multi-draw call), so hiding, isolating and culling stay exact
// without touching the buffers.
//
// A part is drawn from a batch while the batch holds its mesh at its place and its material
// (read live) draws like the batch's: a copy of the model in the same place (a view brought back
// by undo) is drawn from the same batches. Parts whose own copies of a material draw alike share
// a batch. Beyond that each baked part carries its own draw state, read by the batch shader
// from small textures written only where a value changed:
// - a flat colour: a part whose material is now opaque "Unlit/Color" (the selection's look) is
//   drawn flat from its batch, whatever batch it was baked in;
// - ring and ghost: the caller's highlight, drawn in their own passes (`Pass`);
// - its group's matrix: parts under a `RenderGroup` are baked relative to that group, and a
//   group moved as a whole (an exploded view) moves its parts by one matrix in the shader.
// Anything else (a part moved within its group, a material swapped, a part shown that was
// hidden at baking) is drawn by the caller one object at a time. Many new parts are baked at
// once; when many changed parts have stood still for a frame, the batches are baked again from
// what is drawn now; parts that keep moving are never baked.
class StaticBatches {
public:
    // The draws of a frame: the solid parts, the ghosted ones (see-through, after the solid
    // ones), the ringed ones' silhouettes (the selection ring), and the closed solid parts a
    // cutting plane goes through (their back faces, drawn as the cut's cap).
    enum class Pass { Solid, Ghost, Ring, Cap };
    static constexpr int kPasses = 4;
    // The group a part is drawn in this frame: `key` names it for this frame (nullptr: none,
    // the world), `world` is its matrix now and `inverse` that matrix's inverse.
    struct Group {
        const void* key = nullptr;
        glm::mat4 world{1.0f};
        glm::mat4 inverse{1.0f};
    };
    // Texture units the batch shader reads its per-part state from.
    static constexpr int kStateUnit = 5, kGroupOfPartUnit = 6, kGroupMatrixUnit = 7;

    StaticBatches() = default;
    ~StaticBatches();
    StaticBatches(const StaticBatches&) = delete;
    StaticBatches& operator=(const StaticBatches&) = delete;

    // A material and placement a batch can draw: lit opaque or cut-out "Standard", or opaque
    // "Unlit/Color" (drawn as a flat colour from the part's batch), not mirrored.
    static bool accepts(const Material& m, const glm::mat4& model);

    // `planes`: this frame's cutting planes; a part they cut away whole is not drawn, and a closed
    // one they go through is queued for the cap pass too (`closed` tells which meshes are).
    void beginFrame(const CutPlanes& planes = {}, ClosedMeshes* closed = nullptr);
    // True when this part is drawn by a batch this frame (queued when it is in view). Otherwise
    // the caller draws it, and it counts towards the next baking.
    bool claim(const MeshRenderer& renderer, std::size_t submesh, const glm::mat4& model, const Material& material,
               const Frustum& frustum, const Group& group, bool ghost = false);
    // Bakes at once when many parts no batch has seen are offered (a model just opened, a view
    // brought back), so they are never drawn one by one; true when it did: offer them again.
    bool bakeNewParts();
    // Writes the part states and group matrices changed this frame and binds their textures;
    // once a frame, before the first draw.
    void prepare();
    // Draws the queued ranges of a pass; `apply` sets a batch's material and `firstPart` the
    // number its vertices' part numbers count from. Returns the draw calls.
    std::size_t draw(Pass pass, const std::function<void(const Material&, std::uint32_t firstPart)>& apply);
    // Parts a batch holds at most: their numbers fit the vertices' 16 bits.
    static constexpr std::size_t kMaxPartsPerBatch = 65536;
    bool hasQueued(Pass pass) const;
    // Bakes again when the parts drawn one by one have stood still; drops batches nothing uses.
    void endFrame();

    std::size_t batchCount() const { return batches_.size(); }
    // Part states and group matrices written to the GPU since the batches were baked (texels).
    std::size_t stateUploads() const { return stateUploads_; }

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
        Key key;
        std::weak_ptr<const MeshData> meshAlive;  // the address alone could be reused by new data
        glm::mat4 relative;                       // the part's matrix in its group's space, as baked
        Bounds local;                             // its box in the group's space
        std::size_t batch;
        std::uint32_t group;
        std::uint32_t firstIndex;
        std::uint32_t indexCount;
        std::int8_t closed = -1;  // whether its mesh encloses a volume; -1 not asked yet
    };
    struct BakedGroup {
        glm::mat4 inverseBaked{1.0f};    // the group's matrix at baking, inverted
        glm::mat4 world{1.0f};           // as drawn this frame (the first part claimed in it says)
        glm::mat4 uploaded{1.0f};        // the matrix the shader reads: world times inverseBaked
        std::uint64_t seenFrame = 0;
    };
    struct Batch {
        GpuGeometry geometry;
        std::uint32_t firstPart = 0;        // its parts' numbers in the vertices count from here
        std::unique_ptr<Material> look;     // the parts' material as baked; each part's is compared live
        const Material* matched = nullptr;  // a part's material found to draw like it this frame
        std::vector<std::size_t> queued[kPasses]; // entries in view this frame, per pass
    };
    struct Part {  // a part as drawn this frame, for the next baking
        Key key;
        const MeshRenderer* renderer;
        const Material* material;
        glm::mat4 model;
        std::uint32_t group;  // in frameGroups_
    };
    // Whether entry `id` draws this part this frame, and if so queues it.
    bool claimEntry(std::size_t id, const MeshRenderer& renderer, const glm::mat4& relative, const Material& material,
                    const Frustum& frustum, const Group& group, bool flat, bool ghost);
    void bake();
    void release();
    void uploadStates();
    std::size_t drawRanges(Batch& b, std::vector<std::size_t>& queued);

    std::vector<Batch> batches_;
    std::vector<Entry> entries_;
    std::vector<BakedGroup> groups_;
    std::unordered_multimap<Key, std::size_t, KeyHash> index_;
    std::unordered_set<const MeshRenderer*> bakedRenderers_;  // to tell new parts from changed ones
    std::vector<Part> parts_;      // every part offered this frame
    std::vector<Group> frameGroups_;  // the groups they were offered in, each once in a row
    std::size_t claimed_ = 0;      // parts drawn from a batch this frame
    std::size_t missed_ = 0;       // of those, the ones no batch held
    std::size_t unknown_ = 0;      // of those, the ones no batch has seen
    std::uint64_t missSignature_ = 0, lastMissSignature_ = 1;
    std::size_t idleFrames_ = 0;
    std::uint64_t frame_ = 0;
    CutPlanes planes_;
    ClosedMeshes* closed_ = nullptr;
    bool multiDraw_ = false;
    bool desktopMultiDraw_ = false;
    bool checkedMultiDraw_ = false;
    std::vector<int> counts_;
    std::vector<const void*> offsets_;
    // Per entry: the state the shader should read (RGB flat colour, A 255 when flat) and the
    // one it reads now.
    std::vector<std::uint32_t> state_, uploadedState_;
    std::vector<std::size_t> dirtyRows_;
    unsigned stateTexture_ = 0, groupOfPartTexture_ = 0, groupMatrixTexture_ = 0;
    std::size_t stateUploads_ = 0;
};

}  // namespace engine
