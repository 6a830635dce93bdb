#pragma once

#include <string>

namespace engine {

// The pieces of an address the client decides on, read by libcurl's own URL parser so that the
// decision and the transfer never disagree about what an address means.
struct UrlParts {
    bool valid = false;  // false: libcurl could not read the address at all
    std::string scheme;  // lower case
    std::string host;    // as libcurl gives it (an IPv6 literal keeps its brackets)
    std::string path;

    static UrlParts parse(const std::string& url);
};

}  // namespace engine
