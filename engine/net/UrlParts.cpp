/*
 * Splits an address with libcurl's URL parser into owned strings. Curl allocates each piece it
 * hands out, so every piece is copied and then freed with curl_free.
 */
#include "engine/net/UrlParts.h"

#include <cctype>

#include <curl/curl.h>

namespace engine {

namespace {

std::string takeCurlString(CURLU* u, CURLUPart part) {
    char* value = nullptr;
    std::string text;
    if (curl_url_get(u, part, &value, 0) == CURLUE_OK && value != nullptr) text = value;
    curl_free(value);
    return text;
}

}  // namespace

UrlParts UrlParts::parse(const std::string& url) {
    UrlParts parts;
    CURLU* u = curl_url();
    if (u == nullptr) return parts;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char* scheme = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK && scheme != nullptr) {
            parts.valid = true;
            parts.scheme = scheme;
            for (char& c : parts.scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        curl_free(scheme);
        parts.host = takeCurlString(u, CURLUPART_HOST);
        parts.path = takeCurlString(u, CURLUPART_PATH);
    }
    curl_url_cleanup(u);
    return parts;
}

}  // namespace engine
