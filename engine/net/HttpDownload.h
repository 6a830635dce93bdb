#pragma once

#include "engine/net/HttpSettings.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct HttpRequest;

// A polled GET for model bundles. https only; redirects followed but only to https addresses.
// Starts at construction and runs on a worker of the engine's pool, as fast as the network
// allows (a bundle of tens of megabytes is not held back by the frame rate); the owner's thread sees its
// progress and takes over its outcome in poll(), where every state change and log line happens.
// Dropping or releasing it stops the transfer at once, without waiting for the worker. Ends in exactly one of:
// success (progress 1, the bytes held), a network error (no complete reply), or an HTTP error
// (a status outside 2xx, or a refused address such as http:// or file://), with errorText.
// A conditional request (If-None-Match or If-Modified-Since among its headers) answered with
// 304 ends as a success without bytes: notModified().
class HttpDownload {
public:
    explicit HttpDownload(std::string url, HttpSettings settings = {});
    // A GET with the request's headers (its method and body are not used).
    explicit HttpDownload(const HttpRequest& request, HttpSettings settings = {});
    ~HttpDownload();
    HttpDownload(const HttpDownload&) = delete;
    HttpDownload& operator=(const HttpDownload&) = delete;

    void poll();

    const std::string& url() const;
    // 0..1 from the bytes received against the announced length; 1 once done successfully.
    float progress() const;
    bool done() const;
    bool networkError() const;
    bool httpError() const;
    bool succeeded() const { return done() && !networkError() && !httpError(); }
    // An HTTP error of its own: the bundle is larger than maxDownloadBytes (announced or received).
    bool tooLarge() const;
    const std::string& errorText() const;
    int status() const;
    bool notModified() const;
    // A header of the final reply (case-insensitive), once done.
    std::optional<std::string> header(std::string_view name) const;

    const std::vector<std::uint8_t>& data() const;
    std::vector<std::uint8_t> takeData();
    // Stops a running download and frees the bytes.
    void release();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
