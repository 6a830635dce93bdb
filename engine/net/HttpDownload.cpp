#include "engine/net/HttpDownload.h"

#include "engine/core/Log.h"
#include "engine/core/WorkerPool.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/detail/CurlExchange.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <memory>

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

// The curl handles of one transfer, driven by a task on the engine's worker pool, which alone
// touches them until transferOver. Shared with that task, so stopping never waits for it: the
// task sees the stop, leaves, and the last one holding the transfer cleans the handles up.
struct Transfer {
    std::unique_ptr<detail::CurlExchange> exchange;
    CURLM* multi = nullptr;
    bool inMulti = false;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> transferOver{false};
    CURLcode result = CURLE_OK;  // written by the task before transferOver

    ~Transfer() {
        if (inMulti) curl_multi_remove_handle(multi, exchange->handle());
        if (multi != nullptr) curl_multi_cleanup(multi);
    }

    // Drives the transfer as fast as the network allows, waiting in curl's own socket wait (woken
    // early by a stop), never paced by the frames of the thread that polls.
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
};

struct HttpDownload::Impl {
    std::string url;
    std::unique_ptr<detail::CurlExchange> exchange;  // until the transfer starts (or when it never does)
    std::shared_ptr<Transfer> transfer;              // while it runs
    bool done = false;
    bool networkError = false;
    bool httpError = false;
    bool tooLarge = false;
    float progress = 0.0f;
    int status = 0;
    bool conditional = false;
    bool notModified = false;
    HttpResponse reply;  // the final reply's status line and headers, without the body
    std::string errorText;
    std::vector<std::uint8_t> data;
    std::string logName;

    // Never waits: a running transfer is told to stop and left to its task.
    void stop() {
        if (!transfer) return;
        transfer->stopRequested.store(true, std::memory_order_release);
        if (transfer->multi != nullptr) curl_multi_wakeup(transfer->multi);
        transfer.reset();
    }

    void failHttp(std::string text) {
        done = true;
        httpError = true;
        errorText = std::move(text);
        Log::line("[HttpDownload] " + logName + " failed: " + errorText);
    }

    // On the owner's thread, once the task is over with the transfer.
    void finish() {
        std::shared_ptr<Transfer> over = std::move(transfer);
        detail::CurlExchange& ended = *over->exchange;
        HttpResponse r = ended.finish(over->result);
        status = r.status;
        reply.status = r.status;
        reply.reason = r.reason;
        reply.headers = r.headers;
        if (r.transportError) {
            // Refused on purpose (a redirect to http, more bytes than a bundle may have): no
            // network fault, so no advice to check the connection.
            if (ended.refusedProtocol() || ended.tooLarge()) {
                tooLarge = ended.tooLarge();
                failHttp(r.errorText);
                return;
            }
            done = true;
            networkError = true;
            errorText = r.errorText;
            Log::line("[HttpDownload] " + logName + " failed: " + errorText);
            return;
        }
        if (status == 304 && conditional) {
            done = true;
            notModified = true;
            progress = 1.0f;
            Log::line("[HttpDownload] " + logName + " 304 (not modified)");
            return;
        }
        if (status < 200 || status >= 300) {
            std::string text = "HTTP error " + std::to_string(status);
            if (!r.reason.empty()) text += " " + r.reason;
            failHttp(std::move(text));
            return;
        }
        data = ended.takeBytes();
        done = true;
        progress = 1.0f;
        Log::line("[HttpDownload] " + logName + " " + std::to_string(status) + " (" +
                  std::to_string(data.size()) + " bytes)");
    }
};

HttpDownload::HttpDownload(std::string url, HttpSettings settings) : HttpDownload(HttpRequest::get(std::move(url)), settings) {}

HttpDownload::HttpDownload(const HttpRequest& request, HttpSettings settings) : impl_(std::make_unique<Impl>()) {
    HttpRequest get = HttpRequest::get(request.url);
    get.headers = request.headers;
    impl_->url = get.url;
    for (const auto& header : get.headers)
        if (sameName(header.first, "If-None-Match") || sameName(header.first, "If-Modified-Since")) impl_->conditional = true;
    impl_->exchange = std::make_unique<detail::CurlExchange>(get, settings, detail::ExchangeKind::Download);
    impl_->logName = impl_->exchange->logName();
    if (!impl_->exchange->refusal().empty()) {
        impl_->failHttp(impl_->exchange->refusal());
        return;
    }
    auto transfer = std::make_shared<Transfer>();
    transfer->multi = curl_multi_init();
    if (transfer->multi == nullptr || curl_multi_add_handle(transfer->multi, impl_->exchange->handle()) != CURLM_OK) {
        impl_->done = true;
        impl_->networkError = true;
        impl_->errorText = "The download could not be started";
        Log::line("[HttpDownload] " + impl_->logName + " could not be started");
        return;
    }
    transfer->inMulti = true;
    transfer->exchange = std::move(impl_->exchange);
    impl_->transfer = transfer;
    WorkerPool::shared().submit([transfer] { transfer->run(); });
}

HttpDownload::~HttpDownload() { impl_->stop(); }

void HttpDownload::poll() {
    Impl& m = *impl_;
    if (m.done || !m.transfer) return;
    const detail::CurlExchange& exchange = *m.transfer->exchange;
    if (exchange.expected() > 0.0) {
        m.progress = static_cast<float>(std::clamp(exchange.downloaded() / exchange.expected(), 0.0, 1.0));
    }
    if (!m.transfer->transferOver.load(std::memory_order_acquire)) return;
    m.finish();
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
