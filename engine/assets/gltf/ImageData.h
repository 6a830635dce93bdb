#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::assets {

// A decoded image, always 8-bit RGBA, rows top to bottom. Shared by handle between textures.
// An image the loader could not decode has width and height 0 (and a warning in the result).
struct ImageData {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

    bool empty() const { return width == 0 || height == 0; }
};

}  // namespace engine::assets
