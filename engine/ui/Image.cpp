/*
 * Tints the element's colour by its material's, channel by channel, alpha included.
 */
#include "engine/ui/Image.h"

namespace engine {

Color Image::drawColor() const {
    if (!material) return color;
    const Color& m = material->color;
    return Color{color.r * m.r, color.g * m.g, color.b * m.b, color.a * m.a};
}

}  // namespace engine
