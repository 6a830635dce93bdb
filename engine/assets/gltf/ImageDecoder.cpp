// stb is made static so that another module compiling stb_image for itself cannot clash with
// these symbols.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
// stb's allocations go through a per-thread allowance: a picture may take what its header's
// size was booked for and no more, so compressed data that inflates past it (a PNG "zip
// bomb") fails that picture instead of growing a buffer without bound.
#include <cstdlib>
namespace engine::assets::stb_allowance {
inline thread_local std::size_t bytes = static_cast<std::size_t>(-1);
inline void* allocate(std::size_t n) { return n > bytes ? nullptr : std::malloc(n); }
inline void* reallocate(void* p, std::size_t n) { return n > bytes ? nullptr : std::realloc(p, n); }
}  // namespace engine::assets::stb_allowance
#define STBI_MALLOC(n) engine::assets::stb_allowance::allocate(n)
#define STBI_REALLOC(p, n) engine::assets::stb_allowance::reallocate(p, n)
#define STBI_FREE(p) std::free(p)
#include "engine/assets/gltf/ImageDecoder.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <stb_image.h>

#include "engine/assets/gltf/GltfError.h"
#include "engine/assets/gltf/LoadBudget.h"

namespace engine::assets {

namespace {

// Why stb must not be given these bytes, or empty. stb sizes its buffer for a PNG's compressed
// data from each chunk's declared length before reading it, so every chunk must lie inside.
std::string pictureProblem(const unsigned char* bytes, std::size_t n) {
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return {};
    if (n < 8 || std::memcmp(bytes, kPng, 8) != 0) return "it is neither PNG nor JPEG";
    for (std::size_t at = 8; at < n;) {
        if (n - at < 12) return "its PNG chunks are cut";
        const std::size_t length = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 | std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (length > n - at - 12) return "a PNG chunk reaches past the end of the picture";
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) return {};
        at += 12 + length;
    }
    return "its PNG data has no end";
}

}  // namespace

void ImageDecoder::decode(std::span<const std::uint8_t> bytes, int index, ImageData& out, LoadBudget& budget,
                          std::vector<std::string>& warnings) {
    const std::string label = "image " + std::to_string(index);
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        warnings.push_back(label + " cannot be decoded: it is larger than 2 GB");
        return;
    }
    const auto size = static_cast<int>(bytes.size());
    int w = 0;
    int h = 0;
    int comp = 0;
    std::string problem = pictureProblem(bytes.data(), bytes.size());
    if (problem.empty() && (!stbi_info_from_memory(bytes.data(), size, &w, &h, &comp) || w <= 0 || h <= 0)) problem = stbi_failure_reason();
    if (!problem.empty()) {
        warnings.push_back(label + " cannot be decoded: " + problem);
        return;
    }
    // The header's size, booked before stb allocates for it: decoding holds the inflated rows
    // and the RGBA picture (16-bit PNGs twice over).
    budget.charge(static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h), stbi_is_16_bit_from_memory(bytes.data(), size) ? 20 : 8,
                  label + " (" + std::to_string(w) + " x " + std::to_string(h) + ")");
    // No single buffer of stb's needs more than the 16-bit rows with their filter bytes.
    const std::uint64_t rowsBytes = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) * 8 + static_cast<std::uint64_t>(h) + (std::uint64_t{1} << 20);
    stb_allowance::bytes = static_cast<std::size_t>(std::min<std::uint64_t>(rowsBytes, SIZE_MAX));
    unsigned char* pixels = stbi_load_from_memory(bytes.data(), size, &w, &h, &comp, 4);
    stb_allowance::bytes = static_cast<std::size_t>(-1);
    if (pixels == nullptr) {
        warnings.push_back(label + " cannot be decoded: " + stbi_failure_reason());
        return;
    }
    const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    budget.charge(n, 1, label);  // the RGBA copy the model keeps
    out.width = w;
    out.height = h;
    out.rgba.assign(pixels, pixels + n);
    stbi_image_free(pixels);
}

}  // namespace engine::assets
