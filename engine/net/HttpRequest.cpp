/*
 * Builds request values for the HTTP client: the factories fill in method, URL, body and content
 * type, and the setters return the request itself so that calls can be chained. Nothing is sent or
 * checked here. Form bodies are escaped byte by byte and then joined into one string.
 */
#include "engine/net/HttpRequest.h"

namespace engine {

HttpRequest HttpRequest::get(std::string url) {
    HttpRequest r;
    r.method = HttpMethod::Get;
    r.url = std::move(url);
    return r;
}

HttpRequest HttpRequest::postForm(std::string url, const Fields& fields) {
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = std::move(url);
    r.body = formEncode(fields);
    r.contentType = "application/x-www-form-urlencoded";
    return r;
}

HttpRequest HttpRequest::postJson(std::string url, std::string json) {
    HttpRequest r;
    r.method = HttpMethod::Post;
    r.url = std::move(url);
    r.body = std::move(json);
    r.contentType = "application/json; charset=utf-8";
    return r;
}

// Replaces the value in place when the name is present in the same spelling, so the header keeps
// its position; otherwise it is added at the end.
HttpRequest& HttpRequest::setHeader(std::string name, std::string value) {
    for (auto& [n, v] : headers) {
        if (n == name) {
            v = std::move(value);
            return *this;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

HttpRequest& HttpRequest::setBearer(std::string_view token) {
    std::string value = "Bearer";
    if (!token.empty()) {
        value += ' ';
        value += token;
    }
    return setHeader("Authorization", std::move(value));
}

// Unlike setHeader(), adds without looking for the name, so the same cookie added twice is there
// twice.
HttpRequest& HttpRequest::addCookie(std::string name, std::string value) {
    cookies.emplace_back(std::move(name), std::move(value));
    return *this;
}

std::string HttpRequest::formEscape(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Unsigned, so that the shift below gives an index from 0 to 15. In UTF-8 "é" is C3 A9 and
        // comes out as %C3%A9; "a b&c" becomes "a+b%26c".
        auto u = static_cast<unsigned char>(c);
        bool unreserved = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                          u == '-' || u == '.' || u == '_' || u == '~';
        if (unreserved) {
            out += c;
        } else if (u == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0x0F];
        }
    }
    return out;
}

std::string HttpRequest::formEncode(const Fields& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Every field writes at least "=", so out is empty only before the first one. The fields
        // a=1 and an empty b give "a=1&b=".
        if (!out.empty()) out += '&';
        out += formEscape(name);
        out += '=';
        out += formEscape(value);
    }
    return out;
}

}  // namespace engine
