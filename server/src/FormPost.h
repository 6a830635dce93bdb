#pragma once

#include <httplib.h>

#include <string>

namespace server {

// POST routes whose bodies are read here, against the route's own limit (BodyLimit): the HTTP
// library refuses every form body over 8 KiB (a fixed limit of its build) with an empty 413,
// which would turn away a price request of 70 basket rows or a long but valid registration, and
// it reads a chunked body of any size.
class FormPost {
public:
    // Installs `handler` for POST `path`; it sees the body and, for a form, its values as usual.
    // A body over the route's limit is answered 413 with the limit named.
    static void on(httplib::Server& server, const std::string& path, httplib::Server::Handler handler);
};

}  // namespace server
