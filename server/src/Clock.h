#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace server {

// Seconds since the epoch. Token expiry reads the time only through a Clock, so a test can move
// it on instead of waiting.
using Clock = std::function<std::int64_t()>;

inline Clock systemClock() {
    return [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

// A time of the clock as UTC text in a strftime format ("%Y-%m-%dT%H:%M:%SZ" for JSON, the
// RFC 7231 form for HTTP headers).
inline std::string utcText(std::int64_t seconds, const char* format) {
    auto t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

}  // namespace server
