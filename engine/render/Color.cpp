/*
 * Converts colours between sRGB and linear light and reads them from text or scene data. Names and
 * hex strings share one path: FieldCodec passes strings to parse, which looks up anything without
 * a leading # in the table that defineName fills, so a name must be defined before it is read.
 */
#include "engine/render/Color.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

namespace {

// Built on first use, so names can be defined during static initialization; std::less<> lets named
// search by string_view without building a string.
std::map<std::string, Color, std::less<>>& names() {
    static std::map<std::string, Color, std::less<>> n;
    return n;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

float Color::srgbToLinear(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float Color::linearToSrgb(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.0031308f ? 12.92f * c : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}

Color Color::fromLinear(const glm::vec4& linear) {
    return Color{linearToSrgb(linear.r), linearToSrgb(linear.g), linearToSrgb(linear.b), linear.a};
}

std::optional<Color> Color::parse(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() != '#') return named(text);
    text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8) return std::nullopt;
    // Alpha starts opaque for the six-digit form: "#FF8000" gives 255, 128, 0, 255.
    int bytes[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < text.size() / 2; ++i) {
        int hi = hexDigit(text[2 * i]), lo = hexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[i] = hi * 16 + lo;
    }
    return rgb8(bytes[0], bytes[1], bytes[2], bytes[3]);
}

void Color::defineName(std::string name, Color color) { names()[std::move(name)] = color; }

std::optional<Color> Color::named(std::string_view name) {
    auto it = names().find(name);
    if (it == names().end()) return std::nullopt;
    return it->second;
}

bool FieldCodec<Color>::read(const DataValue& v, SceneLoadContext&, Color& out) {
    if (v.isString()) {
        auto c = Color::parse(v.asString());
        if (!c) return false;
        out = *c;
        return true;
    }
    if (!v.isArray() || (v.size() != 3 && v.size() != 4)) return false;
    // A three-number array keeps alpha 1. Values are not clamped, and out is written only once
    // every element has proved to be a number.
    float c[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (!v[i].isNumber()) return false;
        c[i] = static_cast<float>(v[i].asNumber());
    }
    out = Color{c[0], c[1], c[2], c[3]};
    return true;
}

}  // namespace engine
