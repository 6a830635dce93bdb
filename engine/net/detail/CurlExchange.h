#pragma once

#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"
#include "engine/net/HttpSettings.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::detail {

enum class ExchangeKind {
    Api,       // no redirects, reply body kept as text, whole-exchange time-out
    Download,  // https-only redirects, bytes kept, progress reported, stall time-out
};

// One curl easy handle set up with the safe options, and what it receives. Internal to
// engine/net: HttpClient and HttpDownload drive it blocking or through a multi handle.
class CurlExchange {
public:
    CurlExchange(const HttpRequest& request, const HttpSettings& settings, ExchangeKind kind);
    ~CurlExchange();
    CurlExchange(const CurlExchange&) = delete;
    CurlExchange& operator=(const CurlExchange&) = delete;

    // Empty when the request may go out; otherwise why it was refused (nothing was sent).
    const std::string& refusal() const { return refusal_; }
    CURL* handle() const { return easy_; }

    // Builds the response from curl's result; the text body is moved out (Api kind).
    HttpResponse finish(CURLcode code);
    // True when curl stopped on a protocol other than https (e.g. a redirect to http).
    bool refusedProtocol() const { return refusedProtocol_; }
    // True when the reply was refused for being larger than this kind of call may receive.
    bool tooLarge() const { return tooLarge_; }
    std::vector<std::uint8_t> takeBytes() { return std::move(bytes_); }

    // Safe to read from another thread while the exchange runs (the download's progress).
    double downloaded() const { return downloaded_.load(std::memory_order_relaxed); }
    double expected() const { return expected_.load(std::memory_order_relaxed); }

    // "GET /machine/all": method and path only, never the query, a header or the body.
    const std::string& logName() const { return logName_; }

    static void globalInit();

private:
    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self);
    static int onProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t);

    bool checkRequest(const HttpRequest& request);
    void configure(const HttpRequest& request, const HttpSettings& settings);

    ExchangeKind kind_;
    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    std::string refusal_;
    std::string logName_;
    std::string postBody_;
    std::string cookieLine_;
    std::string body_;
    std::vector<std::uint8_t> bytes_;
    HttpResponse response_;
    bool refusedProtocol_ = false;
    bool tooLarge_ = false;
    bool headersTooLarge_ = false;
    bool statusSeen_ = false;
    bool bodyStarted_ = false;
    std::uint64_t maxBytes_ = 0;
    std::size_t maxHeaderLine_ = 0;
    std::size_t maxHeaders_ = 0;
    std::size_t headerBytes_ = 0;
    std::atomic<double> downloaded_{0.0};
    std::atomic<double> expected_{0.0};
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

}  // namespace engine::detail
