#pragma once

#include <cstdint>

namespace Global {

// The kinds of text that RegexValidator can check.
enum class Regexes : std::int32_t {
    email = 0,
    password = 1,
    phone = 2,
};

}  // namespace Global
