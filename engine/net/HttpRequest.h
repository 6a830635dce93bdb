#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

enum class HttpMethod { Get, Post };

// One request as the app describes it; HttpClient turns it into an exchange. Plain value type.
// Header and cookie texts must not hold line breaks (a cookie value no ";" either): such a
// request is refused by the client rather than sent, so a stored value cannot add headers.
struct HttpRequest {
    using Fields = std::vector<std::pair<std::string, std::string>>;

    HttpMethod method = HttpMethod::Get;
    std::string url;
    Fields headers;      // sent in this order, names as given
    Fields cookies;      // sent as one "Cookie" header, "name=value; name=value"
    std::string body;    // POST only; a GET never carries a body
    std::string contentType;
    // The most this call's reply may hold (an API call's own cap); 0: the client's setting.
    std::uint64_t maxReplyBytes = 0;
    // A call whose reply may be tens of megabytes: the client's largeReplyTimeout applies.
    bool largeReply = false;

    static HttpRequest get(std::string url);
    // Form-encoded POST ("application/x-www-form-urlencoded"), fields in the given order.
    static HttpRequest postForm(std::string url, const Fields& fields);
    // JSON POST ("application/json; charset=utf-8").
    static HttpRequest postJson(std::string url, std::string json);

    HttpRequest& setHeader(std::string name, std::string value);
    // "Authorization: Bearer <token>"; an empty token sends the scheme alone.
    HttpRequest& setBearer(std::string_view token);
    HttpRequest& addCookie(std::string name, std::string value);

    // UTF-8 form encoding: unreserved characters kept, blank as "+", everything else %XX.
    static std::string formEncode(const Fields& fields);
    static std::string formEscape(std::string_view text);
};

}  // namespace engine
