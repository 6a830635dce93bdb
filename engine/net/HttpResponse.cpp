/*
 * Looks up headers and cookies in a received reply by scanning the header list in order. Header
 * names match in any case, and nothing is cached, so each call scans anew.
 */
#include "engine/net/HttpResponse.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Trim.h"

namespace engine {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// The first match wins; headerValues() returns repeated ones too. A header with an empty value
// gives an empty string, not nullopt.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (sameName(n, name)) return v;
    }
    return std::nullopt;
}

std::vector<std::string> HttpResponse::headerValues(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : headers) {
        if (sameName(n, name)) out.push_back(v);
    }
    return out;
}

std::optional<std::string> HttpResponse::cookie(std::string_view name) const {
    for (const auto& [n, v] : headers) {
        if (!sameName(n, "Set-Cookie")) continue;
        std::string_view text = v;
        std::string_view pair = text.substr(0, text.find(';'));
        // Splits at the first "=", so the value may contain more of them: sid="a=b"; Path=/ gives
        // the name sid and the value "a=b" with its quotes. The cookie name, unlike the header
        // name, must match in case.
        auto eq = pair.find('=');
        if (eq == std::string_view::npos) continue;
        if (trim(pair.substr(0, eq)) != name) continue;
        // Kept exactly as set, quotes too: the server compares what comes back with what it sent.
        return std::string(trim(pair.substr(eq + 1)));
    }
    return std::nullopt;
}

}  // namespace engine
