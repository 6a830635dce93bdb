/*
 * Checks a request, sets up a curl easy handle for it and collects the reply. The constructor
 * either records a refusal and leaves the handle null, or configures the handle with callbacks
 * that point back at this object. While curl runs, onHeader and onBody fill the response and the
 * body, and onProgress publishes the byte counts. finish() then combines curl's result with what
 * the callbacks stored, and moves the response out, so it belongs after the transfer and runs
 * once.
 */
#include "engine/net/detail/CurlExchange.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "engine/net/UrlParts.h"

namespace engine::detail {
namespace {

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Accepts visible ASCII other than the colon, which would end the name early. Blanks, control
// characters (line breaks too) and bytes from 0x7F up are refused.
bool validHeaderName(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7F && c != ':';
    });
}

// Uses the largest unit that divides evenly, so the text stays exact: 16777216 gives "16 MiB",
// 8192 gives "8 KiB", and 1536 stays "1536 bytes".
std::string sizeText(std::uint64_t bytes) {
    if (bytes >= (1ull << 20) && bytes % (1ull << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

constexpr const char* kHttpsOnly = "Refused: only https:// addresses are allowed";

}  // namespace

void CurlExchange::globalInit() {
    static std::once_flag once;
    // curl's global set-up has to come before any handle. With call_once, exchanges may be
    // constructed on several threads: the later ones wait until the first has finished it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlExchange::CurlExchange(const HttpRequest& request, const HttpSettings& settings, ExchangeKind kind)
    : kind_(kind) {
    globalInit();
    UrlParts parts = UrlParts::parse(request.url);
    const char* method = request.method == HttpMethod::Post ? "POST" : "GET";
    // Set before the first refusal, so a refused request has a log name as well.
    logName_ = std::string(method) + " " + (parts.valid ? (parts.path.empty() ? "/" : parts.path) : "(invalid address)");
    if (!parts.valid) {
        refusal_ = std::string(kHttpsOnly) + " (not a valid address)";
        return;
    }
    if (parts.scheme != "https") {
        refusal_ = std::string(kHttpsOnly) + " (got " + parts.scheme + "://)";
        return;
    }
    if (!checkRequest(request)) return;
    easy_ = curl_easy_init();
    if (easy_ == nullptr) {
        refusal_ = "Could not create an HTTP exchange";
        return;
    }
    configure(request, settings);
}

CurlExchange::~CurlExchange() {
    // The handle goes first: curl keeps using the header list by pointer and does not copy it.
    if (easy_ != nullptr) curl_easy_cleanup(easy_);
    if (headerList_ != nullptr) curl_slist_free_all(headerList_);
}

bool CurlExchange::checkRequest(const HttpRequest& request) {
    for (const auto& [name, value] : request.headers) {
        if (!validHeaderName(name) || hasLineBreak(value)) {
            refusal_ = "Refused: a header name or value holds a line break or is not a valid name";
            return false;
        }
    }
    if (hasLineBreak(request.contentType)) {
        refusal_ = "Refused: the content type holds a line break";
        return false;
    }
    for (const auto& [name, value] : request.cookies) {
        // Cookies are joined into one line as "name=value; name=value". A ";" in a value would
        // start another cookie, and a line break another header. "=" is barred from names only, as
        // a value may contain it.
        bool bad = name.empty() || name.find_first_of("=; \t\r\n") != std::string::npos ||
                   value.find_first_of(";\r\n") != std::string::npos;
        if (bad) {
            refusal_ = "Refused: a cookie name or value holds a separator or a line break";
            return false;
        }
    }
    return true;
}

void CurlExchange::configure(const HttpRequest& request, const HttpSettings& settings) {
    curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
    // Lets code that holds only the easy handle, such as a multi handle's loop, get back to this
    // object.
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);

    // Transport safety: fixed, not settable.
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "https");
    // The constructor checks only the first address; this option makes curl apply the same rule to
    // each redirect target.
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy_, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    // The CA file replaces curl's default bundle; the system's hashed folder stays unless excluded.
    if (!settings.caFile.empty()) curl_easy_setopt(easy_, CURLOPT_CAINFO, settings.caFile.c_str());
    if (!settings.useSystemStore) {
        curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
        if (settings.caFile.empty()) curl_easy_setopt(easy_, CURLOPT_CAINFO, nullptr);
    }

    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.connectTimeout.count()));
    if (kind_ == ExchangeKind::Download) {
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.downloadTimeout.count()));
        // curl takes whole seconds and reads 0 as "no stall check". 30000 ms gives 30, while 500
        // ms would divide to 0 and is raised to 1. The speed limit is kept at 1 or more for the
        // same reason.
        long stall = std::max(1L, static_cast<long>(settings.stallTimeout.count() / 1000));
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, settings.stallBytesPerSecond));
        curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, stall);
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, static_cast<long>(settings.maxRedirects));
        curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &CurlExchange::onProgress);
        curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    } else {
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout.count()));
        // A 3xx answer to an API call is therefore returned as an ordinary reply with its own
        // status.
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
    }

    // A reply that announces more than this kind of call may hold ends before its body comes;
    // one without a length is cut where it passes the limit (onBody).
    maxBytes_ = kind_ == ExchangeKind::Download ? settings.maxDownloadBytes : settings.maxReplyBytes;
    // curl_off_t is signed, so a limit above INT64_MAX is capped instead of turning negative.
    curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min<std::uint64_t>(maxBytes_, INT64_MAX)));
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlExchange::onBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlExchange::onHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);

    for (const auto& [name, value] : request.headers) {
        std::string line = name + ": " + value;
        if (value.empty()) line = name + ";";  // curl's form for a header sent with an empty value
        headerList_ = curl_slist_append(headerList_, line.c_str());
    }
    if (request.method == HttpMethod::Post) {
        if (!request.contentType.empty()) {
            headerList_ = curl_slist_append(headerList_, ("Content-Type: " + request.contentType).c_str());
        }
        headerList_ = curl_slist_append(headerList_, "Expect:");  // no 100-continue round trip
        // curl reads the POST data in place, so the body is copied into a member that lives as
        // long as the handle. The explicit size lets it contain zero bytes.
        postBody_ = request.body;
        curl_easy_setopt(easy_, CURLOPT_POST, 1L);
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody_.size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, postBody_.data());
    } else {
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    }
    if (headerList_ != nullptr) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);

    for (const auto& [name, value] : request.cookies) {
        if (!cookieLine_.empty()) cookieLine_ += "; ";
        cookieLine_ += name + "=" + value;
    }
    if (!cookieLine_.empty()) curl_easy_setopt(easy_, CURLOPT_COOKIE, cookieLine_.c_str());
}

std::size_t CurlExchange::onBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* ex = static_cast<CurlExchange*>(self);
    std::size_t n = size * count;
    const std::size_t held = ex->kind_ == ExchangeKind::Download ? ex->bytes_.size() : ex->body_.size();
    // Written as a subtraction so the sum cannot overflow; the first test keeps maxBytes_ - n from
    // wrapping. With a limit of 100 and 90 held, a chunk of 10 fits exactly (90 > 90 is false),
    // while one of 20 is refused (90 > 80).
    if (n > ex->maxBytes_ || held > ex->maxBytes_ - n) {
        ex->tooLarge_ = true;
        return 0;  // curl ends the exchange with a write error
    }
    if (ex->kind_ == ExchangeKind::Download) {
        // Room for the whole announced body at once: no regrowth (and copy) of tens of megabytes.
        if (ex->bytes_.empty()) {
            curl_off_t announced = -1;
            // The length is -1 when the server announced none; the vector then grows as chunks
            // arrive. An announced length above the limit reserves nothing.
            if (curl_easy_getinfo(ex->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced > 0 &&
                static_cast<std::uint64_t>(announced) <= ex->maxBytes_)
                ex->bytes_.reserve(static_cast<std::size_t>(announced));
        }
        ex->bytes_.insert(ex->bytes_.end(), reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + n);
    } else {
        ex->body_.append(data, n);
    }
    return n;
}

std::size_t CurlExchange::onHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* ex = static_cast<CurlExchange*>(self);
    std::size_t n = size * count;
    std::string_view line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new status line: an interim or redirect reply's headers are not the final ones.
        ex->response_.headers.clear();
        ex->response_.reason.clear();
        // The reason is what follows the second blank: "HTTP/1.1 404 Not Found" gives "Not Found".
        // Without a second blank it stays empty.
        auto first = line.find(' ');
        auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        if (second != std::string_view::npos) ex->response_.reason = std::string(line.substr(second + 1));
        return n;
    }
    auto colon = line.find(':');
    // The blank line that ends the headers lands here too. It still returns n, because any other
    // count makes curl abort the transfer.
    if (colon == std::string_view::npos || colon == 0) return n;
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    ex->response_.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    return n;
}

int CurlExchange::onProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
    auto* ex = static_cast<CurlExchange*>(self);
    // curl passes 0 as the total while the length is unknown, so readers must not divide by it
    // unchecked. Relaxed order is enough, as the two numbers are only for display and guard no
    // other data.
    ex->expected_.store(static_cast<double>(dltotal), std::memory_order_relaxed);
    ex->downloaded_.store(static_cast<double>(dlnow), std::memory_order_relaxed);
    return 0;
}

// On success an Api body moves into the response, while a Download's bytes stay here for
// takeBytes(). On failure both are dropped, so no partial reply gets out, but a status already
// received is kept.
HttpResponse CurlExchange::finish(CURLcode code) {
    HttpResponse r = std::move(response_);
    long status = 0;
    if (easy_ != nullptr) curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    r.status = static_cast<int>(status);
    if (code == CURLE_OK) {
        r.body = std::move(body_);
        return r;
    }
    r.transportError = true;
    r.body.clear();
    bytes_.clear();
    bytes_.shrink_to_fit();
    // Two ways lead here: curl refuses an announced length itself, or onBody stops the transfer,
    // which curl reports as a plain write error. Testing tooLarge_ before the other codes gives
    // both the same text and flag.
    if (code == CURLE_FILESIZE_EXCEEDED || tooLarge_) {
        tooLarge_ = true;
        r.errorText = "Refused: the reply is larger than the " + sizeText(maxBytes_) + " this kind of call may receive";
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL) {
        refusedProtocol_ = true;
        r.errorText = std::string(kHttpsOnly) + " (redirected elsewhere)";
    } else {
        r.untrustedPeer = code == CURLE_PEER_FAILED_VERIFICATION;
        // The buffer holds curl's detailed message for this transfer; when curl wrote none, the
        // general text for the code stands in.
        r.errorText = errorBuffer_[0] != '\0' ? std::string(errorBuffer_) : std::string(curl_easy_strerror(code));
    }
    return r;
}

}  // namespace engine::detail
