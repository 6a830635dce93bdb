#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

// Writes RGBA8 pixels, rows top first, as a PNG file: the one writer of screenshots.
class PngImage {
public:
    // False when the file cannot be written or the pixels do not fill the size.
    static bool write(const std::string& path, glm::ivec2 size, const std::vector<std::uint8_t>& rgba);
};

}  // namespace engine
