/*
 * Runs an HTTPS server on a thread of its own inside the test program, lets tests script its
 * replies and read back what it received. Tests store replies by path; the handler looks one up
 * there and appends the request to a list, and a single mutex guards both because the handler runs
 * on the server's threads. The constructor returns only once the server reports that it is
 * running, so a test can connect straight away. Stopping ends the listener and joins its thread
 * before the server object is destroyed.
 */
#include "tests/api/ApiTestBackend.h"

#include "tests/support/TestCertificate.h"

#include <httplib.h>

#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

struct ApiTestBackend::Impl {
    TestCertificate cert{"IP:127.0.0.1,DNS:localhost"};
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::map<std::string, Reply> replies;
    std::vector<Request> requests;

    void handle(const httplib::Request& req, httplib::Response& res) {
        auto header = [&](const char* name) { return req.has_header(name) ? req.get_header_value(name) : "(none)"; };
        Reply reply;
        {
            // The lock covers recording and look-up only. The reply is copied out, so a later
            // setReply or reset cannot change it while the response is being built.
            std::lock_guard lock(mutex);
            requests.push_back({req.method, req.path, header("Authorization"), header("Cookie"), header("Content-Type"), req.body});
            auto it = replies.find(req.path);
            if (it != replies.end()) {
                reply = it->second;
            } else {
                reply.body = "reply to " + req.method + " " + req.path;
            }
        }
        res.status = reply.status;
        for (const auto& c : reply.setCookies) res.set_header("Set-Cookie", c);
        res.set_content(reply.body, reply.contentType);
    }
};

ApiTestBackend& ApiTestBackend::get() {
    static ApiTestBackend backend;
    return backend;
}

ApiTestBackend::ApiTestBackend() : impl_(std::make_unique<Impl>()) {
    impl_->server = std::make_unique<httplib::SSLServer>(impl_->cert.certFile().c_str(), impl_->cert.keyFile().c_str());
    if (!impl_->server->is_valid()) throw std::runtime_error("test TLS server set-up failed");
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); };
    impl_->server->Get(R"(/.*)", handler);
    impl_->server->Post(R"(/.*)", handler);
    // Binding before the thread starts means the port is stored before baseUrl() can be asked for
    // it.
    impl_->port = impl_->server->bind_to_any_port("127.0.0.1");
    impl_->thread = std::thread([this] { impl_->server->listen_after_bind(); });
    while (!impl_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ApiTestBackend::~ApiTestBackend() { stop(); }

void ApiTestBackend::stop() {
    // The reset below leaves server null, so a second call, such as the destructor's after an
    // explicit stop, ends here.
    if (!impl_->server) return;
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->server.reset();
}

std::string ApiTestBackend::baseUrl() const { return "https://127.0.0.1:" + std::to_string(impl_->port); }
std::string ApiTestBackend::caFile() const { return impl_->cert.certFile().string(); }

void ApiTestBackend::setReply(const std::string& path, Reply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->replies[path] = std::move(reply);
}

void ApiTestBackend::reset() {
    std::lock_guard lock(impl_->mutex);
    impl_->replies.clear();
    impl_->requests.clear();
}

std::vector<ApiTestBackend::Request> ApiTestBackend::requests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}
