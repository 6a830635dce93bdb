/*
 * Takes a .glb apart and puts one together, working on the little-endian 32-bit fields of its
 * header and chunk headers. GlbContainer::split hands out views into the caller's bytes without
 * copying, so those bytes must outlive the views. GlbContainer::join does the reverse and returns
 * a buffer that owns its contents.
 */
#include "engine/assets/gltf/GlbContainer.h"

#include "engine/assets/gltf/GltfError.h"

#include <cstring>

namespace engine::assets {

namespace {

constexpr std::uint32_t kMagic = 0x46546C67;      // "glTF"
constexpr std::uint32_t kJsonChunk = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kBinChunk = 0x004E4942;   // "BIN\0"

std::uint32_t u32(const std::uint8_t* p) {
    // Each byte is widened before the shift, since p[3] << 24 on a promoted int could reach the
    // sign bit. Going byte by byte also works at unaligned addresses.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

bool GlbContainer::hasMagic(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && u32(bytes.data()) == kMagic;
}

void GlbContainer::split(std::span<const std::uint8_t> bytes, std::string_view& json,
                         std::span<const std::uint8_t>& bin) {
    // 20 is the 12-byte header plus the 8-byte header of the JSON chunk, so the fixed offsets read
    // below are in range.
    if (bytes.size() < 20 || !hasMagic(bytes)) {
        gltfFail("not a binary glTF file (too short or wrong magic)");
    }
    if (u32(bytes.data() + 4) != 2) {
        gltfFail("binary glTF version " + std::to_string(u32(bytes.data() + 4)) + " is not supported (only 2)");
    }
    const std::uint64_t total = u32(bytes.data() + 8);
    if (total > bytes.size()) {
        gltfFail("the file is cut: its header says " + std::to_string(total) + " bytes, " +
                std::to_string(bytes.size()) + " are there");
    }
    // Held in 64 bits so that 20 + jsonLength cannot wrap for a length near the 32-bit maximum.
    const std::uint64_t jsonLength = u32(bytes.data() + 12);
    if (u32(bytes.data() + 16) != kJsonChunk || 20 + jsonLength > total) {
        gltfFail("the JSON chunk is missing or longer than the file");
    }
    json = std::string_view(reinterpret_cast<const char*>(bytes.data() + 20), static_cast<std::size_t>(jsonLength));
    bin = {};
    std::uint64_t at = 20 + jsonLength;
    // The file may end after the JSON; bin then stays empty, as it does when the second chunk has
    // another type.
    if (at + 8 <= total) {
        const std::uint64_t binLength = u32(bytes.data() + at);
        if (u32(bytes.data() + at + 4) == kBinChunk) {
            if (at + 8 + binLength > total) {
                gltfFail("the BIN chunk is longer than the file");
            }
            bin = bytes.subspan(static_cast<std::size_t>(at + 8), static_cast<std::size_t>(binLength));
        }
    }
}

std::vector<std::uint8_t> GlbContainer::join(std::string_view json, std::span<const std::uint8_t> bin) {
    // Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8. With 5 bytes of JSON and 3 of
    // binary data, total is 12 + 8 + 8 + 8 + 4 = 40.
    const std::size_t jsonPadded = (json.size() + 3) & ~std::size_t{3};
    const std::size_t binPadded = (bin.size() + 3) & ~std::size_t{3};
    const std::size_t total = 12 + 8 + jsonPadded + (bin.empty() ? 0 : 8 + binPadded);
    std::vector<std::uint8_t> out;
    out.reserve(total);
    put32(out, kMagic);
    put32(out, 2);
    put32(out, static_cast<std::uint32_t>(total));
    put32(out, static_cast<std::uint32_t>(jsonPadded));
    put32(out, kJsonChunk);
    out.insert(out.end(), json.begin(), json.end());
    out.resize(out.size() + (jsonPadded - json.size()), ' ');
    if (!bin.empty()) {
        put32(out, static_cast<std::uint32_t>(binPadded));
        put32(out, kBinChunk);
        out.insert(out.end(), bin.begin(), bin.end());
        out.resize(out.size() + (binPadded - bin.size()), 0);
    }
    return out;
}

}  // namespace engine::assets
