#pragma once

#include "engine/net/HttpDownload.h"
#include "engine/net/HttpRequest.h"
#include "engine/net/HttpResponse.h"
#include "engine/net/HttpSettings.h"
#include "engine/net/HttpTransfer.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace engine {

// The app's HTTPS client. Two ways to talk:
//  - send(): blocking, on the caller's thread, for the exchanges that wait for their reply;
//  - start(): a background exchange advanced only by poll(), which the main thread calls once
//    per frame; completion callbacks run inside poll(), on that thread. No extra thread.
//  - download(): a bundle download whose transfer runs on the engine's worker pool (see
//    HttpDownload), its outcome taken over in poll().
// Every exchange: https only, TLS 1.2 at least, peer and host verified, time-outs from the
// settings, redirects not followed, a fresh connection and no cookie jar (cookies are given
// per request). Log lines name the method, the path and the status, never a header or a body.
class HttpClient {
public:
    using Completion = std::function<void(const HttpResponse&)>;

    HttpClient();
    explicit HttpClient(HttpSettings settings);
    // Unfinished background exchanges end as transport errors without their callbacks.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void setCaFile(std::string path);
    void setUseSystemStore(bool use);
    void setTimeout(std::chrono::milliseconds timeout);
    void setSettings(HttpSettings settings);
    const HttpSettings& settings() const;

    HttpResponse send(const HttpRequest& request);

    // A refused request (e.g. not https) also completes in the next poll(), as a transport error.
    HttpTransfer start(const HttpRequest& request, Completion onDone = {});

    // A bundle download with this client's settings, polled by poll() from now on (it can also
    // be polled on its own). The client keeps no ownership: drop the pointer to abandon it.
    std::shared_ptr<HttpDownload> download(const std::string& url);
    // The same with request headers (a conditional GET's If-None-Match, for one).
    std::shared_ptr<HttpDownload> download(const HttpRequest& request);

    // Advances background exchanges and downloads; never blocks.
    void poll();
    // Background exchanges not yet completed (downloads not counted).
    std::size_t activeCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
