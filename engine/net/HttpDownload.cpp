/*
 * Downloads one URL on a worker thread and hands the outcome to the thread that polls. The
 * constructor sets up the exchange and starts the worker, which loops over curl until the transfer
 * ends or a stop is asked for. The worker leaves behind only a result code and a flag; poll() sees
 * the flag, joins the thread and lets finish() sort the reply into success, network error or HTTP
 * error. Release and destruction go through stop(), which joins the worker before any curl handle
 * is touched.
 */
#include "engine/net/HttpDownload.h"

#include "engine/core/Log.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/detail/CurlExchange.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>

namespace engine {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    // The form of std::equal with both end iterators also compares lengths, so a name never
    // matches a mere prefix.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

struct HttpDownload::Impl {
    std::string url;
    std::unique_ptr<detail::CurlExchange> exchange;
    CURLM* multi = nullptr;
    bool inMulti = false;
    // The transfer runs on `worker`, which alone touches the curl handles until it has ended.
    std::thread worker;
    // With transferOver, the signalling between the two threads: the owner sets this one, the
    // worker the other. The plain outcome fields below are used by the owner's thread alone.
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> transferOver{false};
    CURLcode result = CURLE_OK;  // written by the worker before transferOver
    bool done = false;
    bool networkError = false;
    bool httpError = false;
    bool tooLarge = false;
    float progress = 0.0f;
    int status = 0;
    // Set from the request headers; only then does a 304 count as success.
    bool conditional = false;
    bool notModified = false;
    HttpResponse reply;  // the final reply's status line and headers, without the body
    std::string errorText;
    std::vector<std::uint8_t> data;

    // Drives the transfer as fast as the network allows, waiting in curl's own socket wait (woken
    // early by stop()), never paced by the frames of the thread that polls.
    void run() {
        CURLcode code = CURLE_OK;
        bool over = false;
        while (!over && !stopRequested.load(std::memory_order_acquire)) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                // Leaves the loop but still reaches the store below, so poll() learns of the
                // failure.
                code = CURLE_FAILED_INIT;
                break;
            }
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg == CURLMSG_DONE) {
                    code = msg->data.result;
                    over = true;
                }
            }
            if (!over && running == 0) {  // gone without a message: nothing more will come
                code = CURLE_RECV_ERROR;
                over = true;
            }
            // Sleeps until a socket is ready, at most 1000 ms. A wakeup sent just before this call
            // is not lost: curl then returns from it at once.
            if (!over) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        result = code;
        // Must follow the write to result: the release store pairs with the acquire load in
        // poll(), which makes the code visible there. After a stop the code may still be CURLE_OK,
        // but nobody reads it, since stop() clears inMulti and poll() then returns early.
        transferOver.store(true, std::memory_order_release);
    }

    // The order matters: the worker must have ended before its handle is removed, and the handle
    // must be out before the multi handle is cleaned up. Each step tests its own state, so the
    // method also serves a download that never started, one whose worker is already joined, and a
    // repeated call.
    void stop() {
        if (worker.joinable()) {
            stopRequested.store(true, std::memory_order_release);
            curl_multi_wakeup(multi);
            worker.join();
        }
        if (inMulti) curl_multi_remove_handle(multi, exchange->handle());
        inMulti = false;
        if (multi != nullptr) curl_multi_cleanup(multi);
        multi = nullptr;
    }

    void failHttp(std::string text) {
        done = true;
        httpError = true;
        errorText = std::move(text);
        Log::line("[HttpDownload] " + exchange->logName() + " failed: " + errorText);
    }

    // Runs on the polling thread after the worker has been joined. Status and headers are kept for
    // failed replies too, so header() and status() can still be asked.
    void finish(CURLcode code) {
        HttpResponse r = exchange->finish(code);
        status = r.status;
        reply.status = r.status;
        reply.reason = r.reason;
        reply.headers = r.headers;
        stop();
        if (r.transportError) {
            // Refused on purpose (a redirect to http, more bytes than a bundle may have): no
            // network fault, so no advice to check the connection.
            if (exchange->refusedProtocol() || exchange->tooLarge()) {
                tooLarge = exchange->tooLarge();
                failHttp(r.errorText);
                return;
            }
            done = true;
            networkError = true;
            errorText = r.errorText;
            Log::line("[HttpDownload] " + exchange->logName() + " failed: " + errorText);
            return;
        }
        // Has to come before the range check, which would turn 304 into an error. Without a
        // conditional header in the request, a 304 does go on and ends as "HTTP error 304".
        if (status == 304 && conditional) {
            done = true;
            notModified = true;
            progress = 1.0f;
            Log::line("[HttpDownload] " + exchange->logName() + " 304 (not modified)");
            return;
        }
        if (status < 200 || status >= 300) {
            std::string text = "HTTP error " + std::to_string(status);
            if (!r.reason.empty()) text += " " + r.reason;
            failHttp(std::move(text));
            return;
        }
        // Reached only with a 2xx status, so the body of an error page never shows up in data().
        data = exchange->takeBytes();
        done = true;
        progress = 1.0f;
        Log::line("[HttpDownload] " + exchange->logName() + " " + std::to_string(status) + " (" +
                  std::to_string(data.size()) + " bytes)");
    }
};

HttpDownload::HttpDownload(std::string url, HttpSettings settings) : HttpDownload(HttpRequest::get(std::move(url)), settings) {}

HttpDownload::HttpDownload(const HttpRequest& request, HttpSettings settings) : impl_(std::make_unique<Impl>()) {
    // A fresh GET that takes over the URL and the headers, and nothing else of the request.
    HttpRequest get = HttpRequest::get(request.url);
    get.headers = request.headers;
    impl_->url = get.url;
    for (const auto& header : get.headers)
        if (sameName(header.first, "If-None-Match") || sameName(header.first, "If-Modified-Since")) impl_->conditional = true;
    impl_->exchange = std::make_unique<detail::CurlExchange>(get, settings, detail::ExchangeKind::Download);
    // A refusal ends the download inside the constructor: done() is true at once and no thread is
    // started.
    if (!impl_->exchange->refusal().empty()) {
        impl_->failHttp(impl_->exchange->refusal());
        return;
    }
    impl_->multi = curl_multi_init();
    if (impl_->multi == nullptr || curl_multi_add_handle(impl_->multi, impl_->exchange->handle()) != CURLM_OK) {
        impl_->done = true;
        impl_->networkError = true;
        impl_->errorText = "The download could not be started";
        Log::line("[HttpDownload] " + impl_->exchange->logName() + " could not be started");
        impl_->stop();
        return;
    }
    // Set before the thread starts, as poll() ignores a download without it. The worker holds a
    // bare pointer to Impl, which stays valid because the destructor joins the worker before Impl
    // is freed.
    impl_->inMulti = true;
    impl_->worker = std::thread([impl = impl_.get()] { impl->run(); });
}

HttpDownload::~HttpDownload() { impl_->stop(); }

void HttpDownload::poll() {
    Impl& m = *impl_;
    if (m.done || !m.inMulti) return;
    // Without an announced length progress stays at 0 until success sets it to 1. With one, 5 MB
    // of 20 MB gives 0.25.
    if (m.exchange->expected() > 0.0) {
        m.progress = static_cast<float>(std::clamp(m.exchange->downloaded() / m.exchange->expected(), 0.0, 1.0));
    }
    if (!m.transferOver.load(std::memory_order_acquire)) return;
    // Hardly waits, since setting the flag is the last thing run() does. It also leaves the thread
    // unjoinable, so stop() inside finish() skips the wakeup.
    m.worker.join();
    m.finish(m.result);
}

const std::string& HttpDownload::url() const { return impl_->url; }
float HttpDownload::progress() const { return impl_->progress; }
bool HttpDownload::done() const { return impl_->done; }
bool HttpDownload::networkError() const { return impl_->networkError; }
bool HttpDownload::httpError() const { return impl_->httpError; }
bool HttpDownload::tooLarge() const { return impl_->tooLarge; }
const std::string& HttpDownload::errorText() const { return impl_->errorText; }
int HttpDownload::status() const { return impl_->status; }
bool HttpDownload::notModified() const { return impl_->notModified; }
std::optional<std::string> HttpDownload::header(std::string_view name) const { return impl_->reply.header(name); }
const std::vector<std::uint8_t>& HttpDownload::data() const { return impl_->data; }
std::vector<std::uint8_t> HttpDownload::takeData() { return std::move(impl_->data); }

// A download that is already done keeps its outcome and loses only its bytes; a running one ends
// as a network error.
void HttpDownload::release() {
    Impl& m = *impl_;
    if (!m.done) {
        m.stop();
        m.done = true;
        m.networkError = true;
        m.errorText = "Cancelled: the download was released";
    }
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(m.data);
}

}  // namespace engine
