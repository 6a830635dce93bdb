/*
 * Runs the HTTP and HTTPS servers that the network tests talk to, all inside the test process.
 * Each server gets its own accept thread and a port picked by the system, and the URL helpers
 * build their addresses from those ports. One set of routes is registered on all three servers
 * before any of them starts. Handlers run on httplib's threads, so the hit counter is atomic and
 * the shutdown flag is guarded by a mutex. Shutdown raises that flag first, which wakes waiting
 * handlers, and then stops and joins each server.
 */
#include "TestServers.h"

#include "engine/core/Log.h"

#include <httplib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// The accept thread captures this and reads the server member, so a Running must stay at one
// address from start() until stop() has joined the thread.
struct Running {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;

    void start(std::unique_ptr<httplib::Server> s) {
        server = std::move(s);
        port = server->bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server->listen_after_bind(); });
        // The socket already listens after bind; wait for the accept loop anyway.
        while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Join comes before reset because the thread is still inside the server until listening ends.
    // The reset also makes a second call return at once, which happens when TearDown and then the
    // destructor both stop the servers.
    void stop() {
        if (!server) return;
        server->stop();
        if (thread.joinable()) thread.join();
        server.reset();
    }
};

// Absent headers are reported as "(none)". A form body "a=1&b=2" comes back as "form a: 1", "form
// b: 2" and then "body: a=1&b=2".
std::string echo(const httplib::Request& req) {
    std::string out = "method: " + req.method + "\n";
    for (const char* h : {"Authorization", "Cookie", "Content-Type"}) {
        out += std::string(h) + ": " + (req.has_header(h) ? req.get_header_value(h) : "(none)") + "\n";
    }
    httplib::Params form;
    // The match is exact: with a parameter such as a charset after the type, no "form" lines are
    // produced, only the raw body.
    if (req.get_header_value("Content-Type") == "application/x-www-form-urlencoded") {
        httplib::detail::parse_query_text(req.body, form);
    }
    for (const auto& [k, v] : form) out += "form " + k + ": " + v + "\n";
    out += "body: " + req.body + "\n";
    return out;
}

}  // namespace

struct TestServers::Impl {
    TestCertificate cert{"IP:127.0.0.1,DNS:localhost"};
    TestCertificate wrongCert{"DNS:wrong.invalid"};
    Running tls, wrongHost, plain;
    std::atomic<int> plainHits{0};
    std::mutex mutex;
    std::condition_variable wake;
    // Guarded by mutex and never set back to false, so /slow and /trickle no longer wait once
    // shutdown has begun.
    bool stopping = false;

    void routes(httplib::Server& s) {
        s.Get("/echo", [](const httplib::Request& req, httplib::Response& res) { res.set_content(echo(req), "text/plain"); });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) { res.set_content(echo(req), "text/plain"); });
        s.Get("/cookies", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "refreshToken=abc123; Path=/; HttpOnly; Secure");
            // set_header adds to a multimap instead of replacing, so both cookies go out as
            // separate Set-Cookie lines.
            res.set_header("Set-Cookie", "session=xyz; Path=/");
            res.set_content("cookies", "text/plain");
        });
        s.Get("/redirect", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo"); });
        s.Get("/bundle", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kBundleSize, "application/octet-stream",
                                     [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         std::size_t n = std::min<std::size_t>(length, 64 * 1024);
                                         std::string piece(n, '\0');
                                         // The value depends on the absolute offset, not on the
                                         // piece, so a client can check content however it was
                                         // split: byte 0 is 7, byte 9 is (279 + 7) & 0xFF = 30.
                                         // The 256 KiB take at least four pieces, about 160 ms.
                                         for (std::size_t i = 0; i < n; ++i) piece[i] = static_cast<char>(bundleByte(offset + i));
                                         std::this_thread::sleep_for(std::chrono::milliseconds(40));
                                         return sink.write(piece.data(), piece.size());
                                     });
        });
        s.Get("/bundle-redirect", [this](const httplib::Request&, httplib::Response& res) {
            // The port is read per request: when routes are registered, no server has started and
            // it is still 0.
            res.set_redirect("https://127.0.0.1:" + std::to_string(tls.port) + "/bundle");
        });
        s.Get("/to-http", [this](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://127.0.0.1:" + std::to_string(plain.port) + "/bundle");
        });
        // No length announced: 64 KiB pieces until 64 MiB have gone or the client stops reading.
        s.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/json", [](std::size_t offset, httplib::DataSink& sink) {
                // offset counts the bytes already sent, so the end comes after 1024 pieces.
                if (offset >= (64u << 20)) {
                    sink.done();
                    return true;
                }
                const std::string piece(64 * 1024, ' ');
                return sink.write(piece.data(), piece.size());
            });
        });
        // "ok" under ?count header lines "X-Long-N" of ?bytes each (an ETag is the first).
        s.Get("/long-headers", [](const httplib::Request& req, httplib::Response& res) {
            // Required: without ?bytes the value is empty and std::stoul throws. With count=3 the
            // reply carries ETag, X-Long-1 and X-Long-2.
            const std::size_t bytes = std::stoul(req.get_param_value("bytes"));
            const std::size_t count = req.has_param("count") ? std::stoul(req.get_param_value("count")) : 1;
            res.set_header("ETag", "\"" + std::string(bytes, 'e') + "\"");
            for (std::size_t i = 1; i < count; ++i) res.set_header("X-Long-" + std::to_string(i), std::string(bytes, 'h'));
            res.set_content("ok", "text/plain");
        });
        // Announces 5 GB and sends a few bytes.
        s.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            // The announced length is above 4,294,967,295, so it does not fit in 32 bits.
            res.set_content_provider(5'000'000'000ull, "application/octet-stream",
                                     [](std::size_t, std::size_t, httplib::DataSink& sink) { return sink.write("glTF", 4); });
        });
        // 2 bytes every 100 ms of 100,000 announced: always moving, never getting anywhere.
        s.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100000, "application/octet-stream", [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                std::unique_lock lock(mutex);
                // wait_for releases the mutex while waiting and returns true only when stopping is
                // set. Returning false then aborts the transfer, which would otherwise run for
                // about 5000 s.
                if (wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return stopping; })) return false;
                return sink.write("..", 2);
            });
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::seconds(5), [this] { return stopping; });
            res.set_content("late", "text/plain");
        });
    }
};

TestServers& TestServers::get() {
    static TestServers servers;
    return servers;
}

TestServers::TestServers() : impl_(std::make_unique<Impl>()) {
    auto tls = std::make_unique<httplib::SSLServer>(impl_->cert.certFile().c_str(), impl_->cert.keyFile().c_str());
    auto wrong = std::make_unique<httplib::SSLServer>(impl_->wrongCert.certFile().c_str(), impl_->wrongCert.keyFile().c_str());
    // Checked before any thread starts, because the destructor, and with it stop(), does not run
    // when a constructor throws.
    if (!tls->is_valid() || !wrong->is_valid()) throw std::runtime_error("test TLS server set-up failed");
    impl_->routes(*tls);
    impl_->routes(*wrong);
    auto plain = std::make_unique<httplib::Server>();
    plain->set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
        ++impl_->plainHits;
        // Unhandled lets normal routing continue, so each request is counted, even one that ends
        // in a 404.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    impl_->routes(*plain);
    impl_->tls.start(std::move(tls));
    impl_->wrongHost.start(std::move(wrong));
    impl_->plain.start(std::move(plain));
}

TestServers::~TestServers() { stop(); }

void TestServers::stop() {
    {
        // Setting the flag under the mutex keeps a handler from missing the wake-up between
        // testing the flag and going to sleep. The lock is released before the joins, since waking
        // handlers need it to finish.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    impl_->tls.stop();
    impl_->wrongHost.stop();
    impl_->plain.stop();
}

std::string TestServers::tlsUrl(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(impl_->tls.port) + path; }
std::string TestServers::wrongHostUrl(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(impl_->wrongHost.port) + path;
}
std::string TestServers::plainUrl(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(impl_->plain.port) + path; }
std::string TestServers::caFile() const { return impl_->cert.certFile().string(); }
// The mismatched server's certificate is its own CA file, so a client given this path can fail on
// the host name alone.
std::string TestServers::otherCaFile() const { return impl_->wrongCert.certFile().string(); }
// A running total that is never reset; compare values taken before and after a request.
int TestServers::plainHits() const { return impl_->plainHits.load(); }

namespace {

// Stops the servers after the last test, while the test program is still whole.
class ServersEnvironment : public ::testing::Environment {
public:
    void SetUp() override { engine::Log::setEcho(false); }
    // If no test used the servers, get() starts them here just to stop them.
    void TearDown() override { TestServers::get().stop(); }
};

// Registered during static initialisation, before the tests run; GoogleTest takes ownership of the
// object and deletes it.
[[maybe_unused]] ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ServersEnvironment);

}  // namespace
