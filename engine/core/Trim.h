#pragma once

#include <string_view>

namespace engine {

// The text without the given characters at either end: spaces and tabs by default (header
// values, cookie pairs), plus what a caller adds (a script line's carriage return).
inline std::string_view trim(std::string_view text, std::string_view strip = " \t") {
    const auto first = text.find_first_not_of(strip);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(strip) - first + 1);
}

}  // namespace engine
