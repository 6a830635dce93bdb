#pragma once

#include <cstdint>
#include <string>

namespace server {

// One machine of an account. A bundle field holds "false" when there is no bundle for that
// platform, a path under "/bundles/" on this server, or a full address elsewhere.
struct Machine {
    std::int64_t id = 0;
    std::string name;
    std::string general = "false";
    std::string webgl = "false";
    std::string ios = "false";
    std::string android = "false";
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
};

}  // namespace server
