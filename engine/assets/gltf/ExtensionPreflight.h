#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace tinygltf {
class Model;
}

namespace engine::assets {

class LoadBudget;

// Work done on the raw glTF JSON before tinygltf parses it, only for files that use Draco or
// meshopt (a cheap text search decides):
// - Draco: tinygltf 2.7 decodes Draco while parsing and trusts every index, offset and
//   attribute id in the extension, so a damaged file would crash it. Every reference is
//   checked here first, and the Draco data is decoded once to check its attribute ids.
// - meshopt: the uncompressed "fallback" buffers have no data; tinygltf would reject them, so
//   they are replaced by a one-byte placeholder. MeshoptDecoder fills the views afterwards.
// A reference that is wrong throws GltfError.
class ExtensionPreflight {
public:
    // Reads an external file named by a buffer's uri; false when it cannot or may not.
    using ReadExternal = std::function<bool(const std::string& uri, std::vector<std::uint8_t>& out)>;

    // On success `rewritten` is either empty (use the input as it is) or the bytes to parse
    // instead (same format as the input), and `declaredViews` the number of buffer views in the
    // file: views that tinygltf's Draco decoding adds come after them.
    // What tinygltf's own Draco decoding will allocate is booked with `budget` here.
    static void run(std::span<const std::uint8_t> bytes, bool isBinary, const ReadExternal& readExternal, LoadBudget& budget,
                    std::vector<std::uint8_t>& rewritten, std::size_t& declaredViews);

    // tinygltf 2.7 ignores a failed Draco decode and leaves the accessors on no data (zeros);
    // throws unless every Draco primitive's accessors were given decoded views.
    static void checkDracoDecoded(const tinygltf::Model& model, std::size_t declaredViews);
};

}  // namespace engine::assets
