#include "app/camera/GestureSettings.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "app/core/SaveData.h"
#include "engine/core/Log.h"

namespace {

// Blanks around a number are accepted, as a leading "+" is; nothing else may surround it.
std::string_view numberText(const std::string& piece) {
    std::string_view s(piece);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    return s;
}

}  // namespace

std::optional<std::vector<std::string>> GestureSettings::read() {
    if (!SaveData::SD) {
        engine::Log::line("[GestureSettings] No SaveData store in the scene; using the default gesture speeds.");
        return std::nullopt;
    }
    std::optional<std::string> payload = SaveData::SD->read(kFileName, false);
    if (!payload) return std::nullopt;
    return split(*payload);
}

std::vector<std::string> GestureSettings::split(const std::string& payload) {
    std::vector<std::string> pieces;
    std::size_t begin = 0;
    for (;;) {
        std::size_t dash = payload.find('-', begin);
        pieces.push_back(payload.substr(begin, dash == std::string::npos ? std::string::npos : dash - begin));
        if (dash == std::string::npos) break;
        begin = dash + 1;
    }
    return pieces;
}

int GestureSettings::wholeNumber(const std::string& piece) {
    std::string_view s = numberText(piece);
    int value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc() && end == s.data() + s.size() && !s.empty()) return value;
    // A fractional piece ("80.5", from an older or hand-edited file) is that setting, rounded as
    // the panel's whole-step sliders round it; reading it as 0 would give the highest speed.
    const float f = decimalNumber(piece);
    if (f >= 2147483520.0f || f <= -2147483520.0f) return 0;  // beyond a 32-bit whole number
    return static_cast<int>(std::lround(f));
}

float GestureSettings::decimalNumber(const std::string& piece) {
    std::string_view s = numberText(piece);
    float value = 0.0f;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // Infinity and NaN would carry into the field of view; they read as unreadable.
    if (ec != std::errc() || end != s.data() + s.size() || s.empty() || !std::isfinite(value)) return 0.0f;
    return value;
}

std::string GestureSettings::floatText(float value) {
    char buf[32];
    // Seven significant digits, as the platform's default float text: 0.075 x 50 reads "3.75".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}
