/*
 * Replaces each meshopt-compressed buffer view with plain bytes, so later stages can read it like
 * an uncompressed one. For each such view it checks the compressed range and the declared sizes,
 * books the output, decodes by mode and undoes the filter on attributes. The result is appended to
 * the document as a new buffer and the view is pointed at it. A failed check ends the load through
 * gltfFail.
 */
#include "engine/assets/gltf/MeshoptDecoder.h"

#include "engine/assets/gltf/GltfDocument.h"
#include "engine/assets/gltf/GltfError.h"
#include "engine/assets/gltf/LoadBudget.h"

#include <meshoptimizer.h>

namespace engine::assets {

namespace {

// A decoded view larger than this is refused: no real part needs it, a hostile count would.
constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t{1} << 31;

}  // namespace

void MeshoptDecoder::decode(GltfDocument& model, LoadBudget& budget) {
    for (std::size_t v = 0; v < model.bufferViews.size(); ++v) {
        if (model.bufferViews[v].meshopt < 0) continue;
        const GltfDocument::Meshopt& ext = model.meshopt[static_cast<std::size_t>(model.bufferViews[v].meshopt)];
        const std::string where = "buffer view " + std::to_string(v) + ": meshopt data ";
        // Widened to unsigned 64 bits, so the checks below work without overflow and a negative
        // index would turn into a huge one that fails the range test.
        const std::uint64_t buffer = ext.buffer;
        const std::uint64_t offset = ext.byteOffset;
        const std::uint64_t length = ext.byteLength;
        const std::uint64_t stride = ext.byteStride;
        const std::uint64_t count = ext.count;
        const std::string& mode = ext.mode;
        const std::string& filter = ext.filter;
        if (buffer >= model.buffers.size()) {
            gltfFail(where + "refers to a buffer that does not exist");
        }
        const std::span<const std::uint8_t> source = model.buffers[static_cast<std::size_t>(buffer)].data;
        if (offset > source.size() || length > source.size() - offset) {
            gltfFail(where + "reaches past the end of its buffer");
        }
        // The zero test must precede the division. At stride 16 at most 134,217,728 elements pass,
        // so count * stride stays within 2 GiB.
        if (stride == 0 || stride > 256 || count > kMaxDecodedBytes / stride) {
            gltfFail(where + "has a bad stride or count");
        }
        // Booked before the vector below takes the memory, since count comes from the file and may
        // be far larger than the compressed data.
        budget.charge(count, stride, "buffer view " + std::to_string(v) + " (meshopt, " + std::to_string(count) + " elements)");
        std::vector<unsigned char> out(static_cast<std::size_t>(count * stride));
        const unsigned char* in = source.data() + offset;
        int rc = -1;
        if (mode == "ATTRIBUTES") {
            // The meshopt vertex decoder takes this as a precondition and only asserts it, so it
            // has to be refused here.
            if (stride % 4 != 0) {
                gltfFail(where + "has an attribute stride that is not a multiple of 4");
            }
            rc = meshopt_decodeVertexBuffer(out.data(), count, stride, in, length);
            // Filters work in place on decoded data, hence the rc test in each branch. An
            // OCTAHEDRAL filter with a stride of 12 matches none of the supported cases and ends
            // in the refusal below; a failed decode skips them all and is reported by the rc
            // check.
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
            // Indices are 2 or 4 bytes wide. Only TRIANGLES needs whole triangles; INDICES is a
            // plain sequence of any length.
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
        GltfDocument::BufferView& view = model.bufferViews[v];
        // 100 elements of 12 bytes decode to 1200, so a view declaring 1300 is refused, while one
        // declaring less is accepted.
        if (view.byteLength > out.size()) {
            gltfFail(where + "decodes to fewer bytes than the view declares");
        }
        GltfDocument::Buffer decoded;
        decoded.byteLength = out.size();
        decoded.owned = std::move(out);
        // Set after the move into owned, so the span points at the final storage. Moving a vector
        // hands over its heap block, so the span still fits once the buffer is in the list.
        decoded.data = decoded.owned;
        model.buffers.push_back(std::move(decoded));
        // Appending leaves the indices of existing buffers unchanged, so other views are not
        // affected. The offset becomes 0 because the new buffer holds this view's data alone.
        view.buffer = static_cast<int>(model.buffers.size() - 1);
        view.byteOffset = 0;
    }
}

}  // namespace engine::assets
