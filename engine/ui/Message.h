#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// A date and time for a message's {name, date} argument: milliseconds since 1970 (UTC).
struct MessageDate {
    double millis = 0.0;
};

struct Message;

// One named value of a message: text, a whole number, a number, a date, or another catalogue
// text (a size with its unit), formatted in the same language.
using MessageArg = std::variant<std::string, std::int64_t, double, MessageDate, std::shared_ptr<const Message>>;

// A text a user reads, by its catalogue key, with the values its pattern takes ("{count}").
struct Message {
    std::string key;
    std::vector<std::pair<std::string, MessageArg>> args;

    bool empty() const { return key.empty(); }
    bool operator==(const Message&) const = default;
};

}  // namespace engine
