#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/gltf/ImageData.h"

namespace engine::assets {

class LoadBudget;

// The one place that compiles stb_image: glTF pictures (PNG or JPEG) to 8-bit RGBA. Only PNG
// and JPEG reach stb, with every PNG chunk checked to lie inside the bytes; the size in a
// picture's header is booked with the budget before stb allocates, and stb may take no more
// than that while decoding (a PNG that inflates past it fails instead of growing).
class ImageDecoder {
public:
    // A picture that cannot be decoded gives an empty image and a warning naming `index`; one
    // larger than the budget allows throws GltfError (TooLarge).
    static void decode(std::span<const std::uint8_t> bytes, int index, ImageData& out, LoadBudget& budget,
                       std::vector<std::string>& warnings);
};

}  // namespace engine::assets
