#include "server/src/PageRoutes.h"

#include <fstream>
#include <sstream>

namespace server {
namespace {

constexpr const char* kHtml = "text/html; charset=utf-8";

// The title fills both the tab and the heading. Neither argument is escaped, so pass only fixed
// markup, no request data.
std::string page(const char* title, const char* body) {
    return std::string("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>") +
           title + "</title></head><body><h1>" + title + "</h1>" + body + "</body></html>\n";
}

}  // namespace

PageRoutes::PageRoutes(ServerContext& context) : context_(context) {}

void PageRoutes::install(httplib::Server& server) {
    server.Get("/forgot-password", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(page("Forgot your password?",
                             "<p>This is the PartsView development server. Passwords are not reset here: ask the "
                             "maker's service desk, or start the server with a fresh data folder and "
                             "<code>--seed</code> for new demo sign-ins.</p>"),
                        kHtml);
    });
    // For the load balancer: 200 while this instance can reach its database, else 503.
    server.Get("/health", [this](const httplib::Request&, httplib::Response& res) {
        if (context_.database.reachable()) {
            res.set_content("ok: the database answers\n", "text/plain; charset=utf-8");
        } else {
            res.status = 503;
            res.set_content("unavailable: the database does not answer\n", "text/plain; charset=utf-8");
        }
    });
    server.Get("/app", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(page("PartsView", "<p>Get the latest PartsView app from your device's app store.</p>"), kHtml);
    });
    server.Get("/SecurityAndPrivacy.pdf", [this](const httplib::Request&, httplib::Response& res) {
        std::ifstream in(context_.privacyDocument.file(), std::ios::binary);
        if (!in) {
            res.status = 404;
            return;
        }
        std::ostringstream s;
        s << in.rdbuf();
        res.set_content(s.str(), "application/pdf");
    });
}

}  // namespace server
