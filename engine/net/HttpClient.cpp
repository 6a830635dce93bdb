#include "engine/net/HttpClient.h"

#include "engine/core/Log.h"
#include "engine/net/detail/CurlExchange.h"
#include "engine/net/detail/TransferState.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace engine {
namespace {

void logOutcome(const detail::CurlExchange& ex, const HttpResponse& r) {
    if (r.transportError) {
        Log::line("[HttpClient] " + ex.logName() + " failed: " + r.errorText);
    } else {
        Log::line("[HttpClient] " + ex.logName() + " " + std::to_string(r.status));
    }
}

HttpResponse refused(const detail::CurlExchange& ex) {
    HttpResponse r;
    r.transportError = true;
    r.errorText = ex.refusal();
    return r;
}

}  // namespace

struct HttpClient::Impl {
    struct Active {
        std::unique_ptr<detail::CurlExchange> exchange;
        std::shared_ptr<detail::TransferState> state;
        // True exactly while the exchange's handle is in multi; false from the start for a refused
        // exchange, which is how poll() recognises it.
        bool inMulti = false;
    };

    HttpSettings settings;
    CURLM* multi = nullptr;
    std::vector<Active> active;
    std::vector<std::weak_ptr<HttpDownload>> downloads;

    // Only queues the state; the callback waits until poll() has finished walking the active list,
    // which a callback may change through start().
    void complete(Active& a, HttpResponse response, std::vector<std::shared_ptr<detail::TransferState>>& finished) {
        logOutcome(*a.exchange, response);
        a.state->response = std::move(response);
        a.state->done = true;
        finished.push_back(a.state);
    }

    // curl wants an easy handle removed from its multi handle before either is cleaned up, so this
    // comes before an exchange is dropped. Calling it again does nothing.
    void detach(Active& a) {
        if (a.inMulti) curl_multi_remove_handle(multi, a.exchange->handle());
        a.inMulti = false;
    }
};

HttpClient::HttpClient() : HttpClient(HttpSettings{}) {}

HttpClient::HttpClient(HttpSettings settings) : impl_(std::make_unique<Impl>()) {
    detail::CurlExchange::globalInit();
    impl_->settings = std::move(settings);
    impl_->multi = curl_multi_init();
}

// HttpTransfer objects may outlive the client, so each open state gets a final error here and does
// not stay pending. Clearing onDone also frees whatever the callback captured. Downloads are held
// weakly and carry on with their owners.
HttpClient::~HttpClient() {
    for (auto& a : impl_->active) {
        impl_->detach(a);
        if (!a.state->done) {
            a.state->response = HttpResponse{};
            a.state->response.transportError = true;
            a.state->response.errorText = "Cancelled: the HTTP client was closed";
            a.state->done = true;
        }
        a.state->onDone = nullptr;
    }
    impl_->active.clear();
    if (impl_->multi != nullptr) curl_multi_cleanup(impl_->multi);
}

void HttpClient::setCaFile(std::string path) { impl_->settings.caFile = std::move(path); }
void HttpClient::setUseSystemStore(bool use) { impl_->settings.useSystemStore = use; }
void HttpClient::setTimeout(std::chrono::milliseconds timeout) { impl_->settings.timeout = timeout; }
void HttpClient::setSettings(HttpSettings settings) { impl_->settings = std::move(settings); }
const HttpSettings& HttpClient::settings() const { return impl_->settings; }

HttpResponse HttpClient::send(const HttpRequest& request) {
    detail::CurlExchange ex(request, impl_->settings, detail::ExchangeKind::Api);
    HttpResponse r = ex.refusal().empty() ? ex.finish(curl_easy_perform(ex.handle())) : refused(ex);
    logOutcome(ex, r);
    return r;
}

HttpTransfer HttpClient::start(const HttpRequest& request, Completion onDone) {
    auto state = std::make_shared<detail::TransferState>();
    state->onDone = std::move(onDone);
    Impl::Active a{std::make_unique<detail::CurlExchange>(request, impl_->settings, detail::ExchangeKind::Api), state};
    if (a.exchange->refusal().empty()) {
        if (impl_->multi == nullptr || curl_multi_add_handle(impl_->multi, a.exchange->handle()) != CURLM_OK) {
            Log::line("[HttpClient] " + a.exchange->logName() + " could not be started; check the client's set-up");
        } else {
            a.inMulti = true;
        }
    }
    // Added even when refused or not accepted by curl: the caller gets a handle in every case, and
    // the failure arrives through the next poll().
    impl_->active.push_back(std::move(a));
    return HttpTransfer(state);
}

std::shared_ptr<HttpDownload> HttpClient::download(const std::string& url) { return download(HttpRequest::get(url)); }

std::shared_ptr<HttpDownload> HttpClient::download(const HttpRequest& request) {
    auto d = std::make_shared<HttpDownload>(request, impl_->settings);
    impl_->downloads.push_back(d);
    return d;
}

void HttpClient::poll() {
    Impl& m = *impl_;
    // Shared pointers, because the active entries are erased before the callbacks read these
    // states.
    std::vector<std::shared_ptr<detail::TransferState>> finished;

    // Cancelled exchanges leave quietly; refused ones and ones that never got into the multi
    // handle complete now, so every callback still runs inside poll().
    for (auto& a : m.active) {
        if (a.state->cancelled) {
            m.detach(a);
            // Marked done but not put into finished, so it is erased below with neither a callback
            // nor a log line.
            a.state->done = true;
        } else if (!a.inMulti && !a.state->done) {
            HttpResponse r = refused(*a.exchange);
            if (r.errorText.empty()) r.errorText = "The exchange could not be started";
            m.complete(a, std::move(r), finished);
        }
    }

    if (m.multi != nullptr && std::any_of(m.active.begin(), m.active.end(), [](const auto& a) { return a.inMulti; })) {
        int running = 0;
        curl_multi_perform(m.multi, &running);
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(m.multi, &queued)) {
            if (msg->msg != CURLMSG_DONE) continue;
            auto it = std::find_if(m.active.begin(), m.active.end(),
                                   [&](const auto& a) { return a.inMulti && a.exchange->handle() == msg->easy_handle; });
            if (it == m.active.end()) continue;
            // Read before detach(): curl does not keep the message valid once the handle has been
            // removed.
            CURLcode code = msg->data.result;
            m.detach(*it);
            m.complete(*it, it->exchange->finish(code), finished);
        }
    }

    m.active.erase(std::remove_if(m.active.begin(), m.active.end(), [](const auto& a) { return a.state->done; }),
                   m.active.end());

    // Callbacks last: they may start new exchanges or drop handles.
    for (auto& state : finished) {
        // Tested again because a callback that ran earlier in this loop may have cancelled this
        // exchange.
        if (state->cancelled || !state->onDone) continue;
        // Taken out of the state first, so it cannot run twice, and its captures are freed after
        // the call even if the caller keeps the HttpTransfer.
        auto callback = std::move(state->onDone);
        state->onDone = nullptr;
        callback(state->response);
    }

    // The list is rebuilt on each poll: abandoned downloads fail to lock and drop out, finished
    // ones are polled a last time and left out. Of three entries, one abandoned and one finishing
    // now, one remains. The strong pointers keep each download alive while it is polled.
    std::vector<std::shared_ptr<HttpDownload>> live;
    for (auto& w : m.downloads) {
        if (auto d = w.lock()) live.push_back(std::move(d));
    }
    m.downloads.clear();
    for (auto& d : live) {
        d->poll();
        if (!d->done()) m.downloads.push_back(d);
    }
}

// Refused and cancelled exchanges still count until the next poll() removes them.
std::size_t HttpClient::activeCount() const { return impl_->active.size(); }

}  // namespace engine
