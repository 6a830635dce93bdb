#pragma once

#include <cstdint>
#include <string>

namespace server {

// What the server tells about an account; the password hash never leaves Accounts.
struct Account {
    std::int64_t id = 0;
    std::string email;
    std::string name;
    std::string dealerName;
    std::string dealerPhoneNumber;
    bool activated = false;
};

}  // namespace server
