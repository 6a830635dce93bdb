#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace engine::assets {

// Work done on the raw glTF JSON before tinygltf parses it, only for files that use Draco or
// meshopt (a cheap text search decides), where tinygltf would refuse what the extension allows:
// - meshopt: the uncompressed "fallback" buffers have no data, so they are replaced by a
//   one-byte placeholder. MeshoptDecoder fills the views afterwards.
// - Draco: indices accessors have no buffer view; each gets its primitive's Draco view as a
//   placeholder. DracoDecoder decodes each stream after parsing and repoints the accessors.
class ExtensionPreflight {
public:
    // On success `rewritten` is either empty (use the input as it is) or the bytes to parse
    // instead (same format as the input). JSON that cannot be read throws GltfError.
    static void run(std::span<const std::uint8_t> bytes, bool isBinary, std::vector<std::uint8_t>& rewritten);
};

}  // namespace engine::assets
