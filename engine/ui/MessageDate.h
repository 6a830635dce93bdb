#pragma once

namespace engine {

// A date and time for a message's {name, date} argument: milliseconds since 1970 (UTC).
struct MessageDate {
    double millis = 0.0;
};

}  // namespace engine
