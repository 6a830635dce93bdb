/*
 * Pulls the bearer token, a named cookie and the form values out of an httplib request, without
 * judging whether a credential is valid. The results are copies, so they do not depend on the
 * request's lifetime.
 */
#include "server/src/RequestCredentials.h"

#include "engine/core/Trim.h"

namespace server {

using engine::trim;

std::optional<std::string> RequestCredentials::bearerToken(const httplib::Request& req) {
    if (!req.has_header("Authorization")) return std::nullopt;
    const std::string header = req.get_header_value("Authorization");
    std::string_view value = trim(header);
    constexpr std::string_view scheme = "Bearer";
    // "Bearer" has 6 characters, so this size test makes sure that value[6] exists for the next
    // one, which turns down "Bearerabc".
    if (value.size() <= scheme.size() || value.substr(0, scheme.size()) != scheme) return std::nullopt;
    if (value[scheme.size()] != ' ') return std::nullopt;
    std::string_view token = trim(value.substr(scheme.size() + 1));
    if (token.empty()) return std::nullopt;
    return std::string(token);
}

std::optional<std::string> RequestCredentials::cookie(const httplib::Request& req, std::string_view name) {
    auto range = req.headers.equal_range("Cookie");
    for (auto it = range.first; it != range.second; ++it) {
        std::string_view rest = it->second;
        while (!rest.empty()) {
            std::size_t end = rest.find(';');
            std::string_view pair = trim(rest.substr(0, end));
            // Moves on before the pair is examined, because the continues below rely on it for the
            // loop to end.
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            // Splits at the first "=" only, so a value may hold more of them: "b=x=y" gives "x=y"
            // for "b".
            std::size_t eq = pair.find('=');
            if (eq == std::string_view::npos) continue;
            if (trim(pair.substr(0, eq)) != name) continue;
            std::string_view value = trim(pair.substr(eq + 1));
            // The size test keeps a lone quote character from being taken as both the opening and
            // the closing one.
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            return std::string(value);
        }
    }
    return std::nullopt;
}

std::map<std::string, std::string> RequestCredentials::formValues(const httplib::Request& req) {
    std::map<std::string, std::string> values;
    // emplace leaves a key that is already there alone, so later duplicates are dropped.
    for (const auto& [key, value] : req.params) values.emplace(key, value);
    return values;
}

}  // namespace server
