#pragma once

#include <httplib.h>

#include <cstddef>
#include <string>

namespace server {

// POST routes whose form bodies are read here, against a limit of our own: the HTTP library
// refuses every form body over 8 KiB (a fixed limit of its build) with an empty 413, which
// would turn away a price request of 70 basket rows or a long but valid registration.
class FormPost {
public:
    // The largest form a route takes; the whole body is still held to 16 MiB by the server.
    static constexpr std::size_t kMaxFormBytes = 1 << 20;

    // Installs `handler` for POST `path`; it sees the body and its form values as usual. A body
    // over the limit is answered 413 with a line saying so.
    static void on(httplib::Server& server, const std::string& path, httplib::Server::Handler handler,
                   std::size_t limit = kMaxFormBytes);
};

}  // namespace server
