#pragma once

#include <cstdint>

// The kinds of back-end document: same names and values as the first four back-end call kinds.
enum class JSONDocKind : std::int32_t {
    Login = 0,
    AutoLogin = 1,
    Register = 2,
    GetMachineInfo = 3,
};
