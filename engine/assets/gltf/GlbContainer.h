#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::assets {

// The binary glTF container: a 12-byte header, a JSON chunk and an optional BIN chunk.
class GlbContainer {
public:
    static bool hasMagic(std::span<const std::uint8_t> bytes);
    // Splits a .glb into its chunks, checking the header, lengths and chunk types; throws
    // GltfError when they are wrong.
    static void split(std::span<const std::uint8_t> bytes, std::string_view& json, std::span<const std::uint8_t>& bin);
    // Builds a .glb from a JSON text and binary data (both padded to 4 bytes as required).
    static std::vector<std::uint8_t> join(std::string_view json, std::span<const std::uint8_t> bin);
};

}  // namespace engine::assets
