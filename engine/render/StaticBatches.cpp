/*
 * Merges many unmoving parts into a few vertex buffers already placed in world space, one per
 * material look, and draws the visible ones as index ranges. A frame runs beginFrame, then claim
 * for each part, draw, and endFrame. claim either queues a baked part or records a miss, and the
 * misses decide whether bakeNewParts or endFrame rebuilds everything from parts_. That list holds
 * raw pointers, so claimed renderers, meshes and materials must stay alive until the frame's last
 * possible bake.
 */
#include "engine/render/StaticBatches.h"

#include <algorithm>
#include <cstring>

#include <epoxy/gl.h>

#include "engine/render/Frustum.h"
#include "engine/render/Material.h"
#include "engine/render/MeshData.h"
#include "engine/render/MeshRenderer.h"

namespace engine {
namespace {

// Fewer parts than this drawn one by one are left so: baking again would cost more than it saves.
constexpr std::size_t kMinPartsToBake = 32;
// Batches no part has been drawn from for this many frames are freed (the model was closed).
constexpr std::size_t kIdleFramesBeforeRelease = 120;

// The result depends on the order of calls, so the same values mixed in another order give another
// hash.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

}  // namespace

StaticBatches::~StaticBatches() { release(); }

// A mirrored placement has a negative determinant and would turn the triangles' winding around
// once baked; flattened ones, with zero, are refused as well.
bool StaticBatches::accepts(const Material& m, const glm::mat4& model) {
    return m.kind() == Material::Kind::Standard && !m.blended() && glm::determinant(glm::mat3(model)) > 0.0f;
}

void StaticBatches::beginFrame() {
    for (Batch& b : batches_) {
        b.queued.clear();
        b.matched = nullptr;
    }
    parts_.clear();
    missed_ = 0;
    unknown_ = 0;
    missSignature_ = 0;
}

// Returns true when a batch covers this part, and the caller need not draw it; false means the
// part has to be drawn some other way this frame.
bool StaticBatches::claim(const MeshRenderer& renderer, std::size_t submesh, const glm::mat4& model, const Material& material,
                          const Frustum& frustum) {
    const Key key{renderer.mesh.data(), submesh};
    parts_.push_back({key, &renderer, &material, model});
    for (auto [it, end] = index_.equal_range(key); it != end; ++it) {
        const Entry& e = entries_[it->second];
        // The placement is baked into the vertices, so any change of the matrix is a miss. The
        // expired test guards against a new mesh living at a freed mesh's address.
        if (e.model != model || e.meshAlive.expired()) continue;
        Batch& b = batches_[e.batch];
        if (b.matched != &material && !material.drawsLike(*b.look)) continue;
        b.matched = &material;  // parts sharing it need no second look this frame
        // A part out of view is still claimed, just not queued; otherwise it would count as a
        // miss.
        if (frustum.mayContain(e.world)) b.queued.push_back(it->second);
        return true;
    }
    // Counts only parts of renderers absent from the last bake, which tells new content from baked
    // parts that moved or changed.
    if (!bakedRenderers_.contains(&renderer)) ++unknown_;
    ++missed_;
    std::uint64_t h = mix(reinterpret_cast<std::uintptr_t>(&renderer), submesh);
    h = mix(h, reinterpret_cast<std::uintptr_t>(&material));
    h = mix(h, reinterpret_cast<std::uintptr_t>(key.mesh));
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            std::uint32_t bits;
            std::memcpy(&bits, &model[c][r], sizeof bits);
            h = mix(h, bits);
        }
    // Folds renderer, mesh, material and matrix bits of every miss into one value, so endFrame can
    // tell whether the same parts missed in the same places.
    missSignature_ = mix(missSignature_, h);
    return false;
}

std::size_t StaticBatches::draw(const std::function<void(const Material&)>& apply) {
    // Asked on the first draw, when a context is current, and remembered.
    if (!checkedMultiDraw_) {
        checkedMultiDraw_ = true;
        desktopMultiDraw_ = epoxy_is_desktop_gl();
        multiDraw_ = desktopMultiDraw_ || epoxy_has_gl_extension("GL_EXT_multi_draw_arrays");  // GLES: the extension's entry
    }
    std::size_t calls = 0;
    for (Batch& b : batches_) {
        if (b.queued.empty()) continue;
        // Entry numbers rise with buffer position inside a batch, so sorting them puts
        // neighbouring ranges side by side.
        std::sort(b.queued.begin(), b.queued.end());
        b.queued.erase(std::unique(b.queued.begin(), b.queued.end()), b.queued.end());  // copies in one place
        counts_.clear();
        offsets_.clear();
        std::uint32_t runStart = 0, runEnd = 0;
        auto flush = [&] {
            if (runEnd == runStart) return;
            counts_.push_back(static_cast<int>(runEnd - runStart));
            offsets_.push_back(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(runStart) * sizeof(std::uint32_t)));
        };
        // Entries covering indices 0-5, 6-8 and 12-17 become two ranges: counts 9 and 6, at byte
        // offsets 0 and 48.
        for (std::size_t e : b.queued) {  // neighbouring parts in the buffer become one range
            const Entry& entry = entries_[e];
            if (entry.firstIndex != runEnd) {
                flush();
                runStart = entry.firstIndex;
            }
            runEnd = entry.firstIndex + entry.indexCount;
        }
        flush();
        apply(*b.look);
        glBindVertexArray(b.geometry.vao);
        if (counts_.size() == 1) {
            glDrawElements(GL_TRIANGLES, counts_[0], GL_UNSIGNED_INT, offsets_[0]);
            ++calls;
        } else if (multiDraw_) {
            const auto n = static_cast<GLsizei>(counts_.size());
            if (desktopMultiDraw_) glMultiDrawElements(GL_TRIANGLES, counts_.data(), GL_UNSIGNED_INT, offsets_.data(), n);
            else glMultiDrawElementsEXT(GL_TRIANGLES, counts_.data(), GL_UNSIGNED_INT, offsets_.data(), n);
            ++calls;
        } else {
            for (std::size_t k = 0; k < counts_.size(); ++k) glDrawElements(GL_TRIANGLES, counts_[k], GL_UNSIGNED_INT, offsets_[k]);
            calls += counts_.size();
        }
    }
    return calls;
}

// Bakes at once, without waiting for a steady frame, when enough parts are new. The bake replaces
// every batch and its queue, so after true the parts have to be claimed again to be drawn from
// them.
bool StaticBatches::bakeNewParts() {
    if (unknown_ < kMinPartsToBake) return false;
    bake();
    return true;
}

void StaticBatches::endFrame() {
    // Two frames in a row must miss the same parts; something that moves changes the signature
    // each frame and so does not set off a bake by itself.
    const bool steady = missSignature_ == lastMissSignature_;
    lastMissSignature_ = missSignature_;
    if (missed_ >= kMinPartsToBake && steady) {
        bake();
        idleFrames_ = 0;
        return;
    }
    // More parts than misses means at least one was claimed, which restarts the idle count.
    if (parts_.size() > missed_) {
        idleFrames_ = 0;
    } else if (!batches_.empty() && ++idleFrames_ >= kIdleFramesBeforeRelease) {
        release();
    }
}

void StaticBatches::bake() {
    // Clears the old batches but not parts_, which the rest of this method reads.
    release();
    // One batch per look, parts in the order they were drawn (a model's neighbours stay
    // neighbours, so a fully shown model is one range per batch).
    std::unordered_map<const Material*, std::size_t> batchOf;
    std::vector<const Material*> looks;
    std::vector<std::vector<std::size_t>> members;
    for (std::size_t p = 0; p < parts_.size(); ++p) {
        const Material* m = parts_[p].material;
        auto it = batchOf.find(m);
        if (it == batchOf.end()) {
            // Different materials that draw alike share a batch; batchOf remembers the answer, so
            // the search runs once per material.
            std::size_t k = 0;
            while (k < looks.size() && !m->drawsLike(*looks[k])) ++k;
            if (k == looks.size()) {
                looks.push_back(m);
                members.emplace_back();
            }
            it = batchOf.emplace(m, k).first;
        }
        members[it->second].push_back(p);
    }
    for (const auto& list : members) {
        GpuGeometry::Builder vertices;  // freed batch by batch: the GPU's copy is the one kept
        // Sized once (at most every vertex of each part's mesh): grown step by step, a batch's
        // arrays would hold up to twice their size, in blocks the heap keeps afterwards.
        std::size_t vertexBound = 0, indexBound = 0;
        for (std::size_t p : list) {
            const MeshData& data = *parts_[p].key.mesh;
            const std::size_t count = data.submeshes[parts_[p].key.submesh].indexCount;
            // A submesh with 36 indices in a mesh of 1000 vertices can use at most 36 of them, so
            // the smaller number is enough.
            vertexBound += std::min(data.positions.size(), count);
            indexBound += count;
        }
        vertices.positions.reserve(vertexBound);
        vertices.normals.reserve(vertexBound);
        vertices.indices.reserve(indexBound);
        Batch batch;
        // The batch gets its own copy, since the scene's material may be changed or freed while
        // the batch lives on.
        batch.look = std::make_unique<Material>(*parts_[list.front()].material);
        for (std::size_t p : list) {
            const Part& part = parts_[p];
            const MeshData& data = *part.key.mesh;
            const auto first = static_cast<std::uint32_t>(vertices.indices.size());
            GpuGeometry::appendPlaced(data, data.submeshes[part.key.submesh], part.model, GpuGeometry::normalMatrix(glm::mat3(part.model)),
                                      vertices);
            index_.emplace(part.key, entries_.size());
            bakedRenderers_.insert(part.renderer);
            // batches_.size() is the index this batch will get when pushed below. The bounds are
            // those of the whole mesh, so culling a submesh may keep too much but not drop a
            // visible part.
            entries_.push_back({part.renderer->mesh.shared(), part.model, data.bounds.transformed(part.model), batches_.size(), first,
                                static_cast<std::uint32_t>(vertices.indices.size()) - first});
        }
        batch.geometry = GpuGeometry::upload(vertices.vertices(), vertices.indices);
        batches_.push_back(std::move(batch));
    }
}

void StaticBatches::release() {
    for (Batch& b : batches_) b.geometry.release();
    batches_.clear();
    entries_.clear();
    index_.clear();
    bakedRenderers_.clear();
}

}  // namespace engine
