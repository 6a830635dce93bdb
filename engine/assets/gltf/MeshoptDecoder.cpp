/*
 * Walks the model's buffer views and, for those with a meshopt extension object, checks the
 * compressed range and the decoded size, decodes into a fresh vector and appends that to the model
 * as a new buffer. The view is then pointed at the new buffer from offset 0, while its remaining
 * fields stay as they were. The checks have to come before the allocation and the decoder calls,
 * and a view is changed only after its data decoded without an error.
 */
#include "engine/assets/gltf/MeshoptDecoder.h"

#include "engine/assets/gltf/GltfError.h"
#include "engine/assets/gltf/LoadBudget.h"

#include <meshoptimizer.h>
#include <tiny_gltf.h>

namespace engine::assets {

namespace {

// A decoded view larger than this is refused: no real part needs it, a hostile count would.
constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{1} << 31;

// Gives the fallback if the key is absent, not a number or negative. A fraction is cut off, so
// 12.7 reads as 12.
std::uint64_t number(const tinygltf::Value& object, const char* key, std::uint64_t fallback) {
    if (!object.Has(key)) return fallback;
    const tinygltf::Value& v = object.Get(key);
    if (!v.IsNumber()) return fallback;
    const double d = v.GetNumberAsDouble();
    return d < 0 ? fallback : static_cast<std::uint64_t>(d);
}

std::string text(const tinygltf::Value& object, const char* key, const char* fallback) {
    if (!object.Has(key) || !object.Get(key).IsString()) return fallback;
    return object.Get(key).Get<std::string>();
}

}  // namespace

void MeshoptDecoder::decode(tinygltf::Model& model, LoadBudget& budget) {
    for (std::size_t v = 0; v < model.bufferViews.size(); ++v) {
        const tinygltf::Value* ext = nullptr;
        // If a view carries both extensions, the KHR one is used, because the later match
        // overwrites the earlier.
        for (const char* name : {"EXT_meshopt_compression", "KHR_meshopt_compression"}) {
            const auto it = model.bufferViews[v].extensions.find(name);
            if (it != model.bufferViews[v].extensions.end() && it->second.IsObject()) ext = &it->second;
        }
        if (ext == nullptr) continue;
        const std::string where = "buffer view " + std::to_string(v) + ": meshopt data ";
        // A missing buffer index becomes UINT64_MAX, so it fails the range check below instead of
        // passing as buffer 0.
        const std::uint64_t buffer = number(*ext, "buffer", UINT64_MAX);
        const std::uint64_t offset = number(*ext, "byteOffset", 0);
        const std::uint64_t length = number(*ext, "byteLength", 0);
        const std::uint64_t stride = number(*ext, "byteStride", 0);
        const std::uint64_t count = number(*ext, "count", 0);
        const std::string mode = text(*ext, "mode", "");
        const std::string filter = text(*ext, "filter", "NONE");
        if (buffer >= model.buffers.size()) {
            gltfFail(where + "refers to a buffer that does not exist");
        }
        // This reference and `in` point into model.buffers, whose push_back below may move the
        // elements, so neither may be used after it.
        const std::vector<unsigned char>& source = model.buffers[buffer].data;
        // Subtracting avoids the wrap that offset + length could have. With 100 bytes and offset
        // 90, a length of 11 fails, since only 10 are left.
        if (offset > source.size() || length > source.size() - offset) {
            gltfFail(where + "reaches past the end of its buffer");
        }
        // Dividing the limit keeps count * stride from overflowing: at stride 16 the largest count
        // is 134217728. The zero test must stay first, as it guards the division.
        if (stride == 0 || stride > 256 || count > kMaxDecodedBytes / stride) {
            gltfFail(where + "has a bad stride or count");
        }
        budget.charge(count, stride, "buffer view " + std::to_string(v) + " (meshopt, " + std::to_string(count) + " elements)");
        std::vector<unsigned char> out(static_cast<std::size_t>(count * stride));
        const unsigned char* in = source.data() + offset;
        int rc = -1;
        if (mode == "ATTRIBUTES") {
            if (stride % 4 != 0) {
                gltfFail(where + "has an attribute stride that is not a multiple of 4");
            }
            rc = meshopt_decodeVertexBuffer(out.data(), count, stride, in, length);
            // Filters rewrite the decoded bytes in place, so they run only when rc is 0. A known
            // filter with an unsuitable stride, such as QUATERNION with 4, drops through to the
            // failure.
            if (rc == 0 && filter == "OCTAHEDRAL" && (stride == 4 || stride == 8)) {
                meshopt_decodeFilterOct(out.data(), count, stride);
            } else if (rc == 0 && filter == "QUATERNION" && stride == 8) {
                meshopt_decodeFilterQuat(out.data(), count, stride);
            } else if (rc == 0 && filter == "EXPONENTIAL") {
                meshopt_decodeFilterExp(out.data(), count, stride);
            } else if (rc == 0 && filter != "NONE") {
                gltfFail(where + "uses filter " + filter + ", which this loader cannot undo");
            }
        } else if (mode == "TRIANGLES" || mode == "INDICES") {
            if ((stride != 2 && stride != 4) || (mode == "TRIANGLES" && count % 3 != 0)) {
                gltfFail(where + "has a bad index size or count");
            }
            rc = mode == "TRIANGLES" ? meshopt_decodeIndexBuffer(out.data(), count, stride, in, length)
                                     : meshopt_decodeIndexSequence(out.data(), count, stride, in, length);
        } else {
            gltfFail(where + "has an unknown mode '" + mode + "'");
        }
        if (rc != 0) {
            gltfFail(where + "cannot be decoded (meshopt error " + std::to_string(rc) + ")");
        }
        tinygltf::BufferView& view = model.bufferViews[v];
        // Decoding to more bytes than declared is accepted; fewer would let the view reach past
        // its new buffer.
        if (view.byteLength > out.size()) {
            gltfFail(where + "decodes to fewer bytes than the view declares");
        }
        tinygltf::Buffer decoded;
        decoded.data = std::move(out);
        // Appending leaves the existing buffer indices of other views valid.
        model.buffers.push_back(std::move(decoded));
        view.buffer = static_cast<int>(model.buffers.size() - 1);
        view.byteOffset = 0;
    }
}

}  // namespace engine::assets
