/*
 * Turns glTF accessors into flat arrays of floats or 32-bit indices. The public readers go through
 * read(), which checks the accessor's type, has resolveView() prove that the elements fit their
 * buffer view, books the memory, sizes the output and lets decodeElements() fill it. Sparse values
 * are then decoded into a temporary array and copied over the dense result. The decoding helpers
 * do no range checks of their own, so a Span must come from resolveView(), or keep a null base,
 * before it reaches them. A failed check can leave the output already resized or partly written.
 */
#include "engine/assets/gltf/AccessorReader.h"

#include <algorithm>
#include <cstring>

#include "engine/assets/gltf/GltfError.h"
#include "engine/assets/gltf/LoadBudget.h"

namespace engine::assets {

namespace {

// An accessor without a buffer view is all zeros; cap its size so a hostile count cannot
// make us allocate gigabytes for nothing.
constexpr std::uint64_t kMaxViewlessElements = 1u << 24;

// A strided run of elements whose every byte has been checked to lie inside its buffer.
struct Span {
    const std::uint8_t* base = nullptr;  // null: all zeros
    // Bytes from the start of one element to the start of the next; resolveView() never sets it
    // below the element size.
    std::uint64_t stride = 0;
    std::uint64_t count = 0;
    // Not set by resolveView(): read() fills it in afterwards, and decodeElements() needs it to
    // choose the conversion.
    int componentType = 0;
};

// Checks the view index, the buffer index, the view's place in its buffer and the elements' place
// in the view, in that order, since each step uses what the one before proved. With `strided`
// false the view's byteStride is ignored and the elements are taken as tightly packed, which is
// how the sparse parts are read.
void resolveView(const GltfDocument& model, int viewIndex, std::uint64_t offset, std::uint64_t count,
                 std::uint64_t elementSize, bool strided, Span& span, const std::string& what) {
    if (viewIndex < 0 || static_cast<std::size_t>(viewIndex) >= model.bufferViews.size()) {
        gltfFail(what + " refers to buffer view " + std::to_string(viewIndex) + ", which does not exist");
    }
    const GltfDocument::BufferView& view = model.bufferViews[static_cast<std::size_t>(viewIndex)];
    if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) {
        gltfFail("buffer view " + std::to_string(viewIndex) + " refers to a buffer that does not exist");
    }
    const std::span<const std::uint8_t> data = model.buffers[static_cast<std::size_t>(view.buffer)].data;
    const std::uint64_t viewOffset = view.byteOffset;
    const std::uint64_t viewLength = view.byteLength;
    // Comparing the length with what is left after the offset avoids the sum viewOffset +
    // viewLength, which could wrap for huge values in the file.
    if (viewOffset > data.size() || viewLength > data.size() - viewOffset) {
        gltfFail("buffer view " + std::to_string(viewIndex) + " reaches past the end of its buffer");
    }
    std::uint64_t stride = elementSize;
    if (strided && view.byteStride != 0) {
        stride = view.byteStride;
        if (stride < elementSize) {
            gltfFail("buffer view " + std::to_string(viewIndex) + " has a stride smaller than its elements");
        }
    }
    if (count > 0) {
        // Ordered so that no product can overflow: the first test bounds (count - 1) * stride.
        const std::uint64_t room = offset <= viewLength ? viewLength - offset : 0;
        // With room 100, elements of 12 bytes and stride 16, (100 - 12) / 16 = 5, so count may be
        // 6 at most: the last element then ends at 5 * 16 + 12 = 92. A count of 7 gives 6 > 5 and
        // is refused. Testing elementSize > room first keeps room - elementSize from wrapping.
        if (offset > viewLength || elementSize > room || (stride > 0 && count - 1 > (room - elementSize) / stride) ||
            (count - 1) * stride + elementSize > room) {
            gltfFail(what + " reaches past the end of buffer view " + std::to_string(viewIndex));
        }
    }
    span.base = data.data() + viewOffset + offset;
    span.stride = stride;
    span.count = count;
}

// Copies instead of casting the pointer, because accessor data may start at any byte offset and a
// T* would need proper alignment.
template <typename T>
T loadAs(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// One component as a float, normalised integers mapped to [0,1] or [-1,1].
float componentAsFloat(const std::uint8_t* p, int type, bool normalized) {
    switch (type) {
        case GltfDocument::kFloat: return loadAs<float>(p);
        case GltfDocument::kByte: {
            const float v = static_cast<float>(static_cast<std::int8_t>(*p));
            // The signed range is lopsided: -128 / 127 is about -1.008, so the clamp makes -128
            // and -127 both give -1. The 16-bit case below does the same for -32768.
            return normalized ? std::max(v / 127.0f, -1.0f) : v;
        }
        case GltfDocument::kUnsignedByte: {
            const float v = static_cast<float>(*p);
            return normalized ? v / 255.0f : v;
        }
        case GltfDocument::kShort: {
            const float v = static_cast<float>(loadAs<std::int16_t>(p));
            return normalized ? std::max(v / 32767.0f, -1.0f) : v;
        }
        case GltfDocument::kUnsignedShort: {
            const float v = static_cast<float>(loadAs<std::uint16_t>(p));
            return normalized ? v / 65535.0f : v;
        }
        // The 32-bit integer types ignore `normalized`, and above 16777216 a float can no longer
        // hold each integer exactly.
        case GltfDocument::kUnsignedInt: return static_cast<float>(loadAs<std::uint32_t>(p));
        case GltfDocument::kInt: return static_cast<float>(loadAs<std::int32_t>(p));
        default: return 0.0f;
    }
}

// read() refuses signed and float types for plain and sparse indices alike, so the 0 for other
// types does not stand in for a real index.
std::uint32_t componentAsIndex(const std::uint8_t* p, int type) {
    switch (type) {
        case GltfDocument::kUnsignedByte: return *p;
        case GltfDocument::kUnsignedShort: return loadAs<std::uint16_t>(p);
        case GltfDocument::kUnsignedInt: return loadAs<std::uint32_t>(p);
        default: return 0;
    }
}

// Writes span.count * components values to `out`, which the caller must have sized for that. The
// cheap cases come first (zero fill, block copies), and whatever they do not take falls through to
// the loop at the end.
template <typename T>
void decodeElements(const Span& span, int components, bool normalized, bool indices, T* out) {
    const int size = GltfDocument::componentSize(span.componentType);
    if (span.count == 0) return;
    if (span.base == nullptr) {
        std::fill(out, out + span.count * static_cast<std::uint64_t>(components), T{});
        return;
    }
    if constexpr (std::is_same_v<T, float>) {
        if (span.componentType == GltfDocument::kFloat) {
            const std::size_t bytes = static_cast<std::size_t>(components) * sizeof(float);
            // Three floats make 12 bytes: with stride 12 the whole run is one copy, while in an
            // interleaved buffer with stride 32 each element's 12 bytes are picked out separately.
            if (span.stride == bytes) {
                std::memcpy(out, span.base, span.count * bytes);
            } else {
                for (std::uint64_t i = 0; i < span.count; ++i) std::memcpy(out + i * components, span.base + i * span.stride, bytes);
            }
            return;
        }
    }
    if constexpr (std::is_same_v<T, std::uint32_t>) {
        // Index buffers are almost always tightly packed 16- or 32-bit: no per-element switch.
        if (components == 1 && span.componentType == GltfDocument::kUnsignedShort && span.stride == 2) {
            for (std::uint64_t i = 0; i < span.count; ++i) out[i] = loadAs<std::uint16_t>(span.base + i * 2);
            return;
        }
        if (components == 1 && span.componentType == GltfDocument::kUnsignedInt && span.stride == 4) {
            std::memcpy(out, span.base, span.count * 4);
            return;
        }
    }
    // The general path, for integer formats read as floats and for 8-bit or strided indices. With
    // 2-byte components, three per element and stride 8, component 1 of element 2 is read at byte
    // 2 * 8 + 1 * 2 = 18 and stored in out[2 * 3 + 1] = out[7].
    for (std::uint64_t i = 0; i < span.count; ++i) {
        const std::uint8_t* element = span.base + i * span.stride;
        for (int c = 0; c < components; ++c) {
            if constexpr (std::is_same_v<T, float>) {
                (void)indices;
                out[i * components + c] = componentAsFloat(element + c * size, span.componentType, normalized);
            } else {
                out[i * components + c] = componentAsIndex(element + c * size, span.componentType);
            }
        }
    }
}

}  // namespace

// This is the count the file claims, not yet compared with any buffer; read() does that.
long long AccessorReader::count(int accessor) const {
    if (accessor < 0 || static_cast<std::size_t>(accessor) >= model_.accessors.size()) return -1;
    return static_cast<long long>(model_.accessors[static_cast<std::size_t>(accessor)].count);
}

// All checks on the accessor itself come before `out` is touched. `components` must be a multiple
// of the scalars in one V, so that the elements fill whole vectors.
template <typename T, typename V>
void AccessorReader::read(int accessorIndex, int components, bool indices, std::vector<V>& out) const {
    static_assert(sizeof(V) % sizeof(T) == 0);
    const std::string what = "accessor " + std::to_string(accessorIndex);
    if (accessorIndex < 0 || static_cast<std::size_t>(accessorIndex) >= model_.accessors.size()) {
        gltfFail(what + " does not exist");
    }
    const GltfDocument::Accessor& accessor = model_.accessors[static_cast<std::size_t>(accessorIndex)];
    const int size = GltfDocument::componentSize(accessor.componentType);
    if (size == 0) {
        gltfFail(what + " has an unknown component type " + std::to_string(accessor.componentType));
    }
    if (GltfDocument::componentCount(accessor.type) != components) {
        gltfFail(what + " has " + std::to_string(GltfDocument::componentCount(accessor.type)) + " components where " +
                std::to_string(components) + " are needed");
    }
    // Signed types are refused along with floats because componentAsIndex() has no case for them
    // and would turn each value into 0.
    if (indices && (components != 1 || accessor.componentType == GltfDocument::kFloat ||
                    accessor.componentType == GltfDocument::kByte ||
                    accessor.componentType == GltfDocument::kShort ||
                    accessor.componentType == GltfDocument::kInt)) {
        gltfFail(what + " cannot hold indices (needs unsigned integer scalars)");
    }
    const std::uint64_t count = accessor.count;
    const std::uint64_t elementSize = static_cast<std::uint64_t>(size) * static_cast<std::uint64_t>(components);

    Span span;
    if (accessor.bufferView >= 0) {
        resolveView(model_, accessor.bufferView, accessor.byteOffset, count, elementSize, true, span, what);
    } else {
        // With no view there are no bytes to measure the count against, so this fixed limit takes
        // the place of the check in resolveView().
        if (count > kMaxViewlessElements) {
            gltfFail(what + " has no data but claims " + std::to_string(count) + " elements");
        }
        span.count = count;
    }
    span.componentType = accessor.componentType;

    if (budget_) budget_->charge(count, static_cast<std::uint64_t>(components) * sizeof(T), what);
    // For readVec3() this is 12 / 4 = 3, so 10 elements give 10 * 3 / 3 = 10 vectors. For
    // readFloats() it is 1, and 10 elements of 3 components give 30 floats.
    const std::uint64_t perElement = sizeof(V) / sizeof(T);
    out.resize(static_cast<std::size_t>(count * static_cast<std::uint64_t>(components) / perElement));
    T* target = reinterpret_cast<T*>(out.data());
    decodeElements(span, components, accessor.normalized, indices, target);
    // Each accessor's bytes are read once in the common case: their pages can go.
    if (span.base != nullptr && span.count > 0) model_.release(span.base, static_cast<std::size_t>((span.count - 1) * span.stride + elementSize));

    // Must follow the dense decode, which would otherwise overwrite the substituted values. An
    // accessor without a buffer view starts from zeros here and gets only its sparse values.
    if (accessor.sparse >= 0) {
        const auto& sparse = model_.sparse[static_cast<std::size_t>(accessor.sparse)];
        if (sparse.count < 0 || static_cast<std::uint64_t>(sparse.count) > count) {
            gltfFail(what + " has more sparse values than elements");
        }
        const std::uint64_t n = static_cast<std::uint64_t>(sparse.count);
        const int indexType = sparse.indices.componentType;
        const int indexSize = GltfDocument::componentSize(indexType);
        if (indexType != GltfDocument::kUnsignedByte && indexType != GltfDocument::kUnsignedShort &&
            indexType != GltfDocument::kUnsignedInt) {
            gltfFail(what + " has sparse indices of a type that cannot be indices");
        }
        Span indexSpan;
        Span valueSpan;
        // Both parts must name an existing view even when n is 0, because resolveView() checks the
        // references before it looks at the count.
        resolveView(model_, sparse.indices.bufferView, static_cast<std::uint64_t>(sparse.indices.byteOffset), n,
                    static_cast<std::uint64_t>(indexSize), false, indexSpan, what + " (sparse indices)");
        resolveView(model_, sparse.values.bufferView, static_cast<std::uint64_t>(sparse.values.byteOffset), n, elementSize,
                    false, valueSpan, what + " (sparse values)");
        indexSpan.componentType = indexType;
        valueSpan.componentType = accessor.componentType;
        if (budget_) budget_->charge(n, static_cast<std::uint64_t>(components) * sizeof(T), what + " (sparse values)");
        std::vector<T> values(static_cast<std::size_t>(n * static_cast<std::uint64_t>(components)));
        decodeElements(valueSpan, components, accessor.normalized, indices, values.data());
        // Each index comes straight from the buffer, so it is checked before its write. Order and
        // uniqueness are not required: when an index occurs twice, the later value wins. `target`
        // is still valid because `out` is not resized after it was taken.
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint32_t index = componentAsIndex(indexSpan.base + i * indexSpan.stride, indexType);
            if (index >= count) {
                gltfFail(what + " has a sparse index past its last element");
            }
            std::copy_n(values.data() + i * components, components, target + std::uint64_t{index} * components);
        }
    }
}

void AccessorReader::readFloats(int accessor, int components, std::vector<float>& out) const {
    read<float>(accessor, components, false, out);
}

void AccessorReader::readVec2(int accessor, std::vector<glm::vec2>& out) const {
    read<float>(accessor, 2, false, out);
}

void AccessorReader::readVec3(int accessor, std::vector<glm::vec3>& out) const {
    read<float>(accessor, 3, false, out);
}

void AccessorReader::readIndices(int accessor, std::vector<std::uint32_t>& out) const {
    read<std::uint32_t>(accessor, 1, true, out);
}

}  // namespace engine::assets
