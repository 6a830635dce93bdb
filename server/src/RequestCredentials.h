#pragma once

#include <httplib.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// What a request carries to say who is asking, and its form values.
class RequestCredentials {
public:
    // The token of an "Authorization: Bearer <token>" header; empty when absent or blank.
    static std::optional<std::string> bearerToken(const httplib::Request& req);
    // The value of a cookie from the request's "Cookie" headers.
    static std::optional<std::string> cookie(const httplib::Request& req, std::string_view name);
    // Form values, the first value of each key.
    static std::map<std::string, std::string> formValues(const httplib::Request& req);
};

}  // namespace server
