#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

namespace server {

// Seconds since the epoch. Token expiry reads the time only through a Clock, so a test can move
// it on instead of waiting.
using Clock = std::function<std::int64_t()>;

inline Clock systemClock() {
    return [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

}  // namespace server
