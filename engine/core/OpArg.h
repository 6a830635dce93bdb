#pragma once

#include <string>
#include <variant>

namespace engine {

// The argument of a bindable operation: none, text, number, switch state or whole number.
using OpArg = std::variant<std::monostate, std::string, float, bool, int>;

}  // namespace engine
