#include "server/src/BodyLimit.h"

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace server {
namespace {

// The announced length; empty when there is none or it is not a number (the HTTP library
// refuses those itself). A number past 64 bits reads as the largest one.
std::optional<unsigned long long> announcedLength(const httplib::Request& req) {
    if (!req.has_header("Content-Length")) return std::nullopt;
    const std::string text = req.get_header_value("Content-Length");
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == ERANGE ? ~0ull : value;
}

bool announcedTooLarge(const httplib::Request& req, httplib::Response& res) {
    const std::size_t limit = BodyLimit::forPath(req.path);
    auto length = announcedLength(req);
    if (!length || *length <= limit) return false;
    BodyLimit::refuse(res, limit);
    return true;
}

}  // namespace

std::size_t BodyLimit::forPath(const std::string& path) {
    if (path == "/requestPriceHandler" || path == "/requestprice/") return kPriceRequestBytes;
    return kFormBytes;
}

std::string BodyLimit::refusal(std::size_t limit) {
    return "The request is larger than this route's limit of " + std::to_string(limit >> 20) + " MiB (" +
           std::to_string(limit) + " bytes).\n";
}

void BodyLimit::refuse(httplib::Response& res, std::size_t limit) {
    res.status = 413;
    // The unread rest of the body must not be taken for a next request.
    res.set_header("Connection", "close");
    res.set_content(refusal(limit), "text/plain; charset=utf-8");
}

httplib::Server::HandlerResponse BodyLimit::screen(const httplib::Request& req, httplib::Response& res) {
    return announcedTooLarge(req, res) ? httplib::Server::HandlerResponse::Handled
                                       : httplib::Server::HandlerResponse::Unhandled;
}

void BodyLimit::install(httplib::Server& server) {
    server.set_expect_100_continue_handler([](const httplib::Request& req, httplib::Response& res) {
        return announcedTooLarge(req, res) ? 413 : 100;
    });
    // An answer given in place of "100 Continue" gets its Content-Length (and so its body read
    // by the client) only through this step of the library, which it runs for error handlers.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        return res.body.empty() ? httplib::Server::HandlerResponse::Unhandled : httplib::Server::HandlerResponse::Handled;
    }));
}

}  // namespace server
