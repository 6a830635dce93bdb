#pragma once

#include <memory>
#include <string>
#include <vector>

// A stand-in for the maker's back end: HTTPS on 127.0.0.1 with a self-signed certificate that
// the app trusts through its CA file. Every path answers GET and POST; each request is recorded
// as it arrived, and each path answers with the reply set for it (by default 200 and a text
// naming the method and the path). Started once for the test program.
class ApiTestBackend {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string authorization;  // "(none)" when absent
        std::string cookie;         // "(none)" when absent
        std::string contentType;    // "(none)" when absent
        std::string body;
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::vector<std::string> setCookies;  // one "Set-Cookie" header each, in this order
        std::string contentType = "text/plain; charset=utf-8";
    };

    static ApiTestBackend& get();
    ~ApiTestBackend();

    std::string baseUrl() const;  // "https://127.0.0.1:<port>", no trailing slash
    std::string caFile() const;

    void setReply(const std::string& path, Reply reply);
    // Forgets the replies set and the requests recorded.
    void reset();
    std::vector<Request> requests() const;
    void stop();

private:
    ApiTestBackend();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
