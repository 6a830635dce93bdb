#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/ui/MessageDate.h"

namespace engine {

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
