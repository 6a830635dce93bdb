#include "engine/render/StaticBatches.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <epoxy/gl.h>

#include "engine/render/ClosedMeshes.h"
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
// Layout of the state textures: parts per row, and groups per row (three texels each, the rows
// of the group's affine matrix). Both rows fit the 2,048 texels every GLES 3 device offers.
constexpr std::size_t kPartsPerRow = 1024;
constexpr std::size_t kGroupsPerRow = 256;
// How far apart two matrices may be and still place a part where it was baked: a share of the
// largest entry, so float rounding of a group's inverse does not force baking again.
constexpr float kSamePlace = 1e-5f;

bool samePlace(const glm::mat4& a, const glm::mat4& b) {
    if (a == b) return true;
    float scale = 1.0f, diff = 0.0f;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            scale = std::max(scale, std::abs(a[c][r]));
            diff = std::max(diff, std::abs(a[c][r] - b[c][r]));
        }
    return diff <= kSamePlace * scale;
}

std::uint32_t flatState(const Color& c) {
    const auto byte = [](float v) { return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (0xFFu << 24);
}

unsigned makeTexture(GLenum internal, GLsizei w, GLsizei h, GLenum format, GLenum type, const void* data) {
    unsigned id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, format, type, data);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return id;
}

// The rows of the affine part of `m`, as the shader reads them.
std::array<glm::vec4, 3> rowsOf(const glm::mat4& m) {
    return {glm::vec4(m[0][0], m[1][0], m[2][0], m[3][0]), glm::vec4(m[0][1], m[1][1], m[2][1], m[3][1]),
            glm::vec4(m[0][2], m[1][2], m[2][2], m[3][2])};
}

// The result depends on the order of calls, so the same values mixed in another order give another
// hash.
std::uint64_t mix(std::uint64_t h, std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

}  // namespace

StaticBatches::~StaticBatches() { release(); }

bool StaticBatches::accepts(const Material& m, const glm::mat4& model) {
    const bool drawable = m.kind() == Material::Kind::Standard || m.kind() == Material::Kind::UnlitColor;
    return drawable && !m.blended() && glm::determinant(glm::mat3(model)) > 0.0f;
}

void StaticBatches::beginFrame(const CutPlanes& planes, ClosedMeshes* closed) {
    planes_ = planes;
    closed_ = closed;
    for (Batch& b : batches_) {
        for (auto& q : b.queued) q.clear();
        b.matched = nullptr;
    }
    parts_.clear();
    frameGroups_.clear();
    ++frame_;
    claimed_ = 0;
    missed_ = 0;
    unknown_ = 0;
    missSignature_ = 0;
}

bool StaticBatches::claim(const MeshRenderer& renderer, std::size_t submesh, const glm::mat4& model, const Material& material,
                          const Frustum& frustum, const Group& group, bool ghost) {
    const Key key{renderer.mesh.data(), submesh};
    // A flat colour is drawn from whatever batch holds the part; it is never baked itself.
    const bool flat = material.kind() == Material::Kind::UnlitColor;
    if (!flat) {
        // Parts come group by group: a group is kept once for each run of its parts.
        if (frameGroups_.empty() || frameGroups_.back().key != group.key) frameGroups_.push_back(group);
        parts_.push_back({key, &renderer, &material, model, static_cast<std::uint32_t>(frameGroups_.size() - 1)});
    }
    const glm::mat4 relative = group.key ? group.inverse * model : model;
    // Where this part was found last frame, before the look-up: a still part is found there.
    const std::uint32_t hint = submesh == 0 ? renderer.batchHint : MeshRenderer::kNoBatchHint;
    if (hint < entries_.size() && entries_[hint].key == key &&
        claimEntry(hint, renderer, relative, material, frustum, group, flat, ghost))
        return true;
    for (auto [it, end] = index_.equal_range(key); it != end; ++it) {
        if (it->second == hint || !claimEntry(it->second, renderer, relative, material, frustum, group, flat, ghost)) continue;
        if (submesh == 0) renderer.batchHint = static_cast<std::uint32_t>(it->second);
        return true;
    }
    if (flat) return false;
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
    missSignature_ = mix(missSignature_, h);
    return false;
}

bool StaticBatches::claimEntry(std::size_t id, const MeshRenderer& renderer, const glm::mat4& relative, const Material& material,
                               const Frustum& frustum, const Group& group, bool flat, bool ghost) {
    Entry& e = entries_[id];
    if (e.meshAlive.expired() || !samePlace(e.relative, relative)) return false;
    BakedGroup& g = groups_[e.group];
    if (g.seenFrame == frame_ && !samePlace(g.world, group.world)) return false;  // its group stands elsewhere
    Batch& b = batches_[e.batch];
    if (!flat) {
        if (b.matched != &material && !material.drawsLike(*b.look)) return false;
        b.matched = &material;  // parts sharing it need no second look this frame
    }
    if (g.seenFrame != frame_) {
        g.seenFrame = frame_;
        g.world = group.world;
    }
    state_[id] = flat ? flatState(material.color) : 0u;
    ++claimed_;
    const Bounds box = group.key ? e.local.transformed(group.world) : e.local;
    const CutPlanes::Side side = planes_.side(box);
    if (side != CutPlanes::Side::Gone && frustum.mayContain(box)) {
        b.queued[static_cast<int>(ghost ? Pass::Ghost : Pass::Solid)].push_back(id);
        if (renderer.highlight.outline && !ghost) b.queued[static_cast<int>(Pass::Ring)].push_back(id);
        if (side == CutPlanes::Side::Cut && !ghost && closed_) {
            if (e.closed < 0) e.closed = closed_->closed(e.meshAlive.lock()) ? 1 : 0;
            if (e.closed == 1) b.queued[static_cast<int>(Pass::Cap)].push_back(id);
        }
    }
    return true;
}

void StaticBatches::prepare() {
    if (batches_.empty()) return;
    uploadStates();
    glActiveTexture(GL_TEXTURE0 + kStateUnit);
    glBindTexture(GL_TEXTURE_2D, stateTexture_);
    glActiveTexture(GL_TEXTURE0 + kGroupOfPartUnit);
    glBindTexture(GL_TEXTURE_2D, groupOfPartTexture_);
    glActiveTexture(GL_TEXTURE0 + kGroupMatrixUnit);
    glBindTexture(GL_TEXTURE_2D, groupMatrixTexture_);
    glActiveTexture(GL_TEXTURE0);
}

void StaticBatches::uploadStates() {
    // Only rows holding a part drawn this frame whose state changed are written.
    dirtyRows_.clear();
    for (const Batch& b : batches_)
        for (const auto& q : b.queued)
            for (std::size_t id : q)
                if (state_[id] != uploadedState_[id]) dirtyRows_.push_back(id / kPartsPerRow);
    std::sort(dirtyRows_.begin(), dirtyRows_.end());
    dirtyRows_.erase(std::unique(dirtyRows_.begin(), dirtyRows_.end()), dirtyRows_.end());
    if (!dirtyRows_.empty()) {
        glBindTexture(GL_TEXTURE_2D, stateTexture_);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    for (std::size_t row : dirtyRows_) {
        const std::size_t first = row * kPartsPerRow;
        const std::size_t count = std::min(kPartsPerRow, entries_.size() - first);
        std::copy_n(state_.begin() + static_cast<std::ptrdiff_t>(first), count, uploadedState_.begin() + static_cast<std::ptrdiff_t>(first));
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(row), static_cast<GLsizei>(count), 1, GL_RGBA, GL_UNSIGNED_BYTE,
                        &state_[first]);
        stateUploads_ += count;
    }
    bool bound = false;
    for (std::size_t k = 0; k < groups_.size(); ++k) {
        BakedGroup& g = groups_[k];
        if (g.seenFrame != frame_) continue;
        const glm::mat4 now = g.world * g.inverseBaked;
        if (now == g.uploaded) continue;
        if (samePlace(now, glm::mat4(1.0f)) && g.uploaded == glm::mat4(1.0f)) continue;  // rounding of a still group
        g.uploaded = now;
        if (!bound) glBindTexture(GL_TEXTURE_2D, groupMatrixTexture_);
        bound = true;
        const std::array<glm::vec4, 3> rows = rowsOf(now);
        glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>((k % kGroupsPerRow) * 3), static_cast<GLint>(k / kGroupsPerRow), 3, 1,
                        GL_RGBA, GL_FLOAT, rows.data());
        stateUploads_ += 3;
    }
}

bool StaticBatches::hasQueued(Pass pass) const {
    for (const Batch& b : batches_)
        if (!b.queued[static_cast<int>(pass)].empty()) return true;
    return false;
}

std::size_t StaticBatches::draw(Pass pass, const std::function<void(const Material&, std::uint32_t)>& apply) {
    if (!checkedMultiDraw_) {
        checkedMultiDraw_ = true;
        desktopMultiDraw_ = epoxy_is_desktop_gl();
        multiDraw_ = desktopMultiDraw_ || epoxy_has_gl_extension("GL_EXT_multi_draw_arrays");  // GLES: the extension's entry
    }
    std::size_t calls = 0;
    for (Batch& b : batches_) {
        auto& queued = b.queued[static_cast<int>(pass)];
        if (queued.empty()) continue;
        apply(*b.look, b.firstPart);
        calls += drawRanges(b, queued);
    }
    return calls;
}

std::size_t StaticBatches::drawRanges(Batch& b, std::vector<std::size_t>& queued) {
    std::sort(queued.begin(), queued.end());
    queued.erase(std::unique(queued.begin(), queued.end()), queued.end());  // copies in one place
    counts_.clear();
    offsets_.clear();
    std::uint32_t runStart = 0, runEnd = 0;
    auto flush = [&] {
        if (runEnd == runStart) return;
        counts_.push_back(static_cast<int>(runEnd - runStart));
        offsets_.push_back(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(runStart) * sizeof(std::uint32_t)));
    };
    for (std::size_t e : queued) {  // neighbouring parts in the buffer become one range
        const Entry& entry = entries_[e];
        if (entry.firstIndex != runEnd) {
            flush();
            runStart = entry.firstIndex;
        }
        runEnd = entry.firstIndex + entry.indexCount;
    }
    flush();
    glBindVertexArray(b.geometry.vao);
    if (counts_.size() == 1) {
        glDrawElements(GL_TRIANGLES, counts_[0], GL_UNSIGNED_INT, offsets_[0]);
        return 1;
    }
    if (multiDraw_) {
        const auto n = static_cast<GLsizei>(counts_.size());
        if (desktopMultiDraw_) glMultiDrawElements(GL_TRIANGLES, counts_.data(), GL_UNSIGNED_INT, offsets_.data(), n);
        else glMultiDrawElementsEXT(GL_TRIANGLES, counts_.data(), GL_UNSIGNED_INT, offsets_.data(), n);
        return 1;
    }
    for (std::size_t k = 0; k < counts_.size(); ++k) glDrawElements(GL_TRIANGLES, counts_[k], GL_UNSIGNED_INT, offsets_[k]);
    return counts_.size();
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
    const bool steady = missSignature_ == lastMissSignature_;
    lastMissSignature_ = missSignature_;
    if (missed_ >= kMinPartsToBake && steady) {
        bake();
        idleFrames_ = 0;
        return;
    }
    if (claimed_ > 0) {
        idleFrames_ = 0;
    } else if (!batches_.empty() && ++idleFrames_ >= kIdleFramesBeforeRelease) {
        release();
    }
}

void StaticBatches::bake() {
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
            std::size_t k = looks.size();  // the latest batch of its look
            while (k > 0 && !m->drawsLike(*looks[k - 1])) --k;
            if (k == 0) {
                looks.push_back(m);
                members.emplace_back();
                k = looks.size();
            }
            it = batchOf.emplace(m, k - 1).first;
        }
        if (members[it->second].size() == kMaxPartsPerBatch) {  // full: the look goes on in a new batch
            const std::size_t full = it->second;
            looks.push_back(looks[full]);
            members.emplace_back();
            for (auto& [material, k] : batchOf)
                if (k == full) k = looks.size() - 1;
        }
        members[it->second].push_back(p);
    }
    // Group 0 is the world itself; each group the parts are drawn in this frame comes after it.
    std::unordered_map<const void*, std::uint32_t> groupOf{{nullptr, 0u}};
    groups_.assign(1, BakedGroup{});
    std::vector<std::uint32_t> groupOfPart;
    for (const auto& list : members) {
        GpuGeometry::Builder vertices;  // freed batch by batch: the GPU's copy is the one kept
        // Sized once (at most every vertex of each part's mesh): grown step by step, a batch's
        // arrays would hold up to twice their size, in blocks the heap keeps afterwards.
        std::size_t vertexBound = 0, indexBound = 0;
        for (std::size_t p : list) {
            const MeshData& data = *parts_[p].key.mesh;
            const std::size_t count = data.submeshes[parts_[p].key.submesh].indexCount;
            vertexBound += std::min(data.positions.size(), count);
            indexBound += count;
        }
        vertices.positions.reserve(vertexBound);
        vertices.normals.reserve(vertexBound);
        vertices.parts.reserve(vertexBound);
        vertices.indices.reserve(indexBound);
        Batch batch;
        batch.look = std::make_unique<Material>(*parts_[list.front()].material);
        batch.firstPart = static_cast<std::uint32_t>(entries_.size());
        for (std::size_t p : list) {
            const Part& part = parts_[p];
            const MeshData& data = *part.key.mesh;
            const Group& group = frameGroups_[part.group];
            auto [g, added] = groupOf.emplace(group.key, static_cast<std::uint32_t>(groups_.size()));
            if (added) {
                BakedGroup baked;
                baked.inverseBaked = group.inverse;
                baked.world = group.world;
                groups_.push_back(baked);
            }
            const auto id = static_cast<std::uint32_t>(entries_.size());
            const auto first = static_cast<std::uint32_t>(vertices.indices.size());
            GpuGeometry::appendPlaced(data, data.submeshes[part.key.submesh], part.model, GpuGeometry::normalMatrix(glm::mat3(part.model)),
                                      vertices);
            vertices.parts.resize(vertices.positions.size(), static_cast<std::uint16_t>(id - batch.firstPart));
            index_.emplace(part.key, id);
            bakedRenderers_.insert(part.renderer);
            const glm::mat4 relative = group.key ? group.inverse * part.model : part.model;
            entries_.push_back({part.key, part.renderer->mesh.shared(), relative, data.bounds.transformed(relative), batches_.size(), g->second, first,
                                static_cast<std::uint32_t>(vertices.indices.size()) - first});
            groupOfPart.push_back(g->second);
        }
        batch.geometry = GpuGeometry::upload(vertices.vertices(), vertices.indices);
        batches_.push_back(std::move(batch));
    }
    if (entries_.empty()) return;
    // The state textures: every part unmarked, every group where it was baked.
    const std::size_t rows = (entries_.size() + kPartsPerRow - 1) / kPartsPerRow;
    state_.assign(entries_.size(), 0u);
    uploadedState_ = state_;
    std::vector<std::uint32_t> zeros(rows * kPartsPerRow, 0u);
    stateTexture_ = makeTexture(GL_RGBA8, kPartsPerRow, static_cast<GLsizei>(rows), GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
    std::copy(groupOfPart.begin(), groupOfPart.end(), zeros.begin());
    groupOfPartTexture_ = makeTexture(GL_R32UI, kPartsPerRow, static_cast<GLsizei>(rows), GL_RED_INTEGER, GL_UNSIGNED_INT, zeros.data());
    const std::size_t groupRows = (groups_.size() + kGroupsPerRow - 1) / kGroupsPerRow;
    std::vector<glm::vec4> matrices(groupRows * kGroupsPerRow * 3);
    for (std::size_t k = 0; k < matrices.size() / 3; ++k) {
        const std::array<glm::vec4, 3> identity = rowsOf(glm::mat4(1.0f));
        std::copy(identity.begin(), identity.end(), matrices.begin() + static_cast<std::ptrdiff_t>(k * 3));
    }
    groupMatrixTexture_ =
        makeTexture(GL_RGBA32F, kGroupsPerRow * 3, static_cast<GLsizei>(groupRows), GL_RGBA, GL_FLOAT, matrices.data());
    glBindTexture(GL_TEXTURE_2D, 0);
}

void StaticBatches::release() {
    for (Batch& b : batches_) b.geometry.release();
    for (unsigned* t : {&stateTexture_, &groupOfPartTexture_, &groupMatrixTexture_}) {
        if (*t) glDeleteTextures(1, t);
        *t = 0;
    }
    batches_.clear();
    entries_.clear();
    groups_.clear();
    state_.clear();
    uploadedState_.clear();
    index_.clear();
    bakedRenderers_.clear();
    stateUploads_ = 0;
}

}  // namespace engine
