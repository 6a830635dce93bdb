/*
 * Registers a POST route that collects the body itself, chunk by chunk, and then calls the handler
 * with a completed request. The limit is looked up once, at registration, and kept with the
 * handler in the route's closure. A body that is too large or incomplete is answered here, and the
 * handler does not run.
 */
#include "server/src/FormPost.h"

#include "server/src/BodyLimit.h"

#include <utility>

namespace server {

void FormPost::on(httplib::Server& server, const std::string& path, httplib::Server::Handler handler) {
    const std::size_t limit = BodyLimit::forPath(path);
    server.Post(path, [handler = std::move(handler), limit](const httplib::Request& req, httplib::Response& res,
                                                            const httplib::ContentReader& content) {
        std::string body;
        bool tooLarge = false;
        const bool whole = content([&](const char* data, std::size_t length) {
            // The body never grows past the limit, so this subtraction cannot wrap, whereas adding
            // the two sizes could.
            if (length > limit - body.size()) {
                tooLarge = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        // Stopping the read also makes it report failure, so this case must be told apart before
        // the 400 below.
        if (tooLarge) {
            BodyLimit::refuse(res, limit);
            return;
        }
        if (!whole) {
            res.status = 400;
            res.set_content("The form was cut short.\n", "text/plain; charset=utf-8");
            return;
        }
        httplib::Request full = req;
        full.body = std::move(body);
        // A prefix test, so a header with "; charset=utf-8" after the type still counts as a form.
        if (full.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0)
            httplib::detail::parse_query_text(full.body, full.params);
        handler(full, res);
    });
}

}  // namespace server
