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
        return Color{r8 / 255.0f, g8 / 255.0f, b8 / 255.0f, a8 / 255.0f};
    }
    static constexpr Color hex(unsigned rgb) {
        return rgb8(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF));
    }
    // "#RRGGBB", "#RRGGBBAA", or a name given to defineName (the theme's "primary", ...).
    static std::optional<Color> parse(std::string_view text);
    static void defineName(std::string name, Color color);
    static std::optional<Color> named(std::string_view name);

    Color withAlpha(float alpha) const { return Color{r, g, b, alpha}; }
    // The sRGB transfer function, per channel (values clamped to 0..1).
    static float srgbToLinear(float c);
    static float linearToSrgb(float c);
    static glm::vec3 linearToSrgb(const glm::vec3& c) { return {linearToSrgb(c.r), linearToSrgb(c.g), linearToSrgb(c.b)}; }
    glm::vec3 linear() const { return {srgbToLinear(r), srgbToLinear(g), srgbToLinear(b)}; }
    glm::vec4 vec() const { return glm::vec4(r, g, b, a); }
    bool operator==(const Color&) const = default;
};

// Scene files write colours as "#RRGGBB", "#RRGGBBAA", a theme name, or [r, g, b] / [r, g, b, a] in 0..1.
template <>
struct FieldCodec<Color> {
    static bool read(const DataValue& v, SceneLoadContext& ctx, Color& out);
};

}  // namespace engine
