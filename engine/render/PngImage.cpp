/*
 * Checks that the buffer holds exactly width x height x 4 bytes, then has stb_image_write encode
 * it with tightly packed rows.
 */
#include "engine/render/PngImage.h"

#include <stb_image_write.h>

namespace engine {

bool PngImage::write(const std::string& path, glm::ivec2 size, const std::vector<std::uint8_t>& rgba) {
    if (size.x <= 0 || size.y <= 0) return false;
    if (rgba.size() != static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4) return false;
    return stbi_write_png(path.c_str(), size.x, size.y, 4, rgba.data(), size.x * 4) != 0;
}

}  // namespace engine
