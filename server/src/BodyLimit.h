#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

namespace server {

// How large a request body each route takes. A body announced larger (by its Content-Length) is
// refused at once with 413 and a text naming the limit, before a byte of it is read: reading a
// body announced as gigabytes only to refuse it would hold a worker until the read time-out.
// Bodies without a length (chunked) are held to the same limit while they are read (FormPost).
class BodyLimit {
public:
    // Sign-in, registration, addresses, the layout: forms of at most a few kilobytes.
    static constexpr std::size_t kFormBytes = 1 << 20;
    // The two price requests (the mail form and the JSON basket): 8 MiB holds a basket of about
    // 60,000 lines with typical names (some 130 bytes a line, form-encoded). The app checks its
    // request against the same figure and tells the user to split a larger basket.
    static constexpr std::size_t kPriceRequestBytes = 8 << 20;

    static std::size_t forPath(const std::string& path);
    // "The request is larger than this route's limit of 1 MiB (1048576 bytes)."
    static std::string refusal(std::size_t limit);
    // Answers `res` with 413 and the refusal; the connection closes after it.
    static void refuse(httplib::Response& res, std::size_t limit);

    // The pre-routing step for every route: Handled when it refused the request.
    static httplib::Server::HandlerResponse screen(const httplib::Request& req, httplib::Response& res);
    // Refuses over-announced bodies of clients that wait for "100 Continue" before sending them;
    // the others meet screen(), which the server's pre-routing handler runs.
    static void install(httplib::Server& server);
};

}  // namespace server
