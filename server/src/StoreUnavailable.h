#pragma once

#include <stdexcept>
#include <string>

namespace server {

// The database server cannot be reached (refused, dropped, restarting). Requests that meet it
// are answered 503 with a plain text, and the next request tries to connect again.
class StoreUnavailable : public std::runtime_error {
public:
    explicit StoreUnavailable(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace server
