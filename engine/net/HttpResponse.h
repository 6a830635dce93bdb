#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

// The outcome of one exchange. transportError is set when no complete reply arrived (refused
// address, connection, TLS, time-out); then status is 0 or the status seen before the failure.
// An HTTP error status is not a transport error: the reply is returned as it came.
struct HttpResponse {
    int status = 0;
    std::string reason;  // the status line's reason phrase ("Not Found"); empty under HTTP/2
    std::vector<std::pair<std::string, std::string>> headers;  // of the final reply, in order
    std::string body;
    bool transportError = false;
    // The server's certificate could not be verified (untrusted, expired, not yet valid, wrong
    // name): a transport error that no retry on another network mends.
    bool untrustedPeer = false;
    std::string errorText;

    bool ok() const { return !transportError && status >= 200 && status < 300; }

    // Case-insensitive; the first value, or none.
    std::optional<std::string> header(std::string_view name) const;
    // Case-insensitive; every value in order (e.g. each "Set-Cookie").
    std::vector<std::string> headerValues(std::string_view name) const;
    // The value of the first "Set-Cookie" naming this cookie, without its attributes; quotes
    // around it are part of the value.
    std::optional<std::string> cookie(std::string_view name) const;
};

}  // namespace engine
