#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <tiny_gltf.h>

namespace engine::assets {

class LoadBudget;

// The one place that compiles tinygltf (with Draco) and stb_image, and sets how they may
// touch the file system. Images are always decoded to 8-bit RGBA.
class TinyGltfBackend {
public:
    // `folder` set: external files may be read, but only from inside that folder. Unset:
    // every external file is refused (a bundle from memory carries everything it needs).
    // Data tinygltf cannot parse throws GltfError with tinygltf's first error line. External
    // files read add to `budget`'s input; pictures are booked with it before they are decoded.
    static void parse(tinygltf::Model& model, std::span<const std::uint8_t> bytes, bool isBinary,
                      const std::optional<std::filesystem::path>& folder, LoadBudget& budget, std::string& warnings);

    // Reads a file named by a relative uri inside `folder`; refuses absolute paths, "..",
    // and links that lead outside the folder.
    static bool readInsideFolder(const std::filesystem::path& folder, const std::string& uri,
                                 std::vector<std::uint8_t>& out, LoadBudget* budget = nullptr);

    // Writes a model as .glb bytes (tools and tests make bundles with this).
    static std::vector<std::uint8_t> writeGlb(const tinygltf::Model& model);
};

}  // namespace engine::assets
