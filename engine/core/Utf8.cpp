/*
 * Splits UTF-8 text into code points with their byte positions, tolerating malformed input: decode
 * yields a length of at least one byte, and characters advances by it.
 */
#include "engine/core/Utf8.h"

#include <algorithm>

namespace engine {

Utf8::Character Utf8::decode(std::string_view s, std::size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    len = std::min(len, s.size() - i);
    // Keeps the lead byte's payload bits: for 0xC3 0xA9 the mask is 0x1F, leaving 3, and the loop
    // makes 0xE9.
    char32_t cp = len == 1 ? c : static_cast<char32_t>(c & (0xFF >> (len + 1)));
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return {cp, i, len};
}

std::vector<Utf8::Character> Utf8::characters(std::string_view s) {
    std::vector<Character> out;
    for (std::size_t i = 0; i < s.size(); i += out.back().length) out.push_back(decode(s, i));
    return out;
}

std::size_t Utf8::count(std::string_view s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](char c) { return !isContinuation(static_cast<unsigned char>(c)); }));
}

}  // namespace engine
