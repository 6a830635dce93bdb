#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

#include "engine/core/FieldCodec.h"

namespace engine {

// A colour with straight alpha, components 0..1, in sRGB (as designers pick them); the renderer
// converts to linear light where it computes lighting.
struct Color {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;

    static constexpr Color rgb8(int r8, int g8, int b8, int a8 = 255) {
        return Color{static_cast<float>(r8) / 255.0f, static_cast<float>(g8) / 255.0f, static_cast<float>(b8) / 255.0f,
                     static_cast<float>(a8) / 255.0f};
    }
    static constexpr Color hex(unsigned rgb) {
        return rgb8(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
    }
    // "#RRGGBB", "#RRGGBBAA", or a name given to defineName (the theme's "primary", ...).
    static std::optional<Color> parse(std::string_view text);
    static void defineName(std::string name, Color color);
    static std::optional<Color> named(std::string_view name);

    // The sRGB transfer function, one component or three (values clamped to 0..1).
    static float srgbToLinear(float c);
    static float linearToSrgb(float c);
    static glm::vec3 linearToSrgb(const glm::vec3& c) { return {linearToSrgb(c.r), linearToSrgb(c.g), linearToSrgb(c.b)}; }
    // From linear-light RGBA (glTF's colour factors), alpha kept as it is.
    static Color fromLinear(const glm::vec4& linear);
    // This colour's RGB in linear light, for lighting sums.
    glm::vec3 linearRgb() const { return glm::vec3(srgbToLinear(r), srgbToLinear(g), srgbToLinear(b)); }

    Color withAlpha(float alpha) const { return Color{r, g, b, alpha}; }
    glm::vec4 vec() const { return glm::vec4(r, g, b, a); }
    bool operator==(const Color&) const = default;
};

// Scene files write colours as "#RRGGBB", "#RRGGBBAA", a theme name, or [r, g, b] / [r, g, b, a] in 0..1.
template <>
struct FieldCodec<Color> {
    static bool read(const DataValue& v, SceneLoadContext& ctx, Color& out);
};

}  // namespace engine
