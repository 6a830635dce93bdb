#pragma once

#include <httplib.h>

#include <string>

namespace server {

// One log line per request: method, path, status and time in milliseconds. Never the query,
// headers, cookies or body, where tokens, passwords and form values travel.
class RequestLog {
public:
    // `preRouting`, when given, is the server's own pre-routing handler (the library holds one).
    static void install(httplib::Server& server, httplib::Server::HandlerWithResponse preRouting = {});
    static std::string printablePath(const std::string& path);
};

}  // namespace server
