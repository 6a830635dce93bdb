/*
 * Runs a TLS server on a thread of its own whose handler either passes a request on to the
 * upstream or plays the armed fault in its place. Refused and Untrusted work on the listener
 * instead: it is stopped, or started again on the same port with the other certificate. The armed
 * path and fault, the generation and the stopping flag are shared between the caller and the
 * server's threads under one mutex, and the two counters are atomics. Held requests must be
 * released before the listener stops, because stopping waits for the handlers to end.
 */
#include "tests/support/FaultBackend.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "engine/core/DeviceMemory.h"

namespace testing_support {
namespace {

// Past both caps of the app: 16 MiB for an API reply and the largest bundle (a quarter of the
// device's memory, at least 1 GiB).
std::uint64_t hugeLength() { return engine::DeviceMemory::maxBundleBytes() + (1ull << 20); }

// rfind from position 0 can match at the start alone, so this is a prefix test.
bool isBundlePath(const std::string& path) { return path.rfind("/bundles/", 0) == 0; }

// Headers that belong to one hop, or that httplib adds itself.
bool passesHeader(const std::string& name) {
    // HTTP header names ignore case, hence the comparator. Content-Length has to go because
    // forward() may change the body's length when it rewrites addresses.
    static const std::set<std::string, httplib::detail::ci> hop = {
        "Host",       "Content-Length", "Connection",  "Transfer-Encoding", "Accept-Encoding", "Content-Encoding",
        "Keep-Alive", "REMOTE_ADDR",    "REMOTE_PORT", "LOCAL_ADDR",        "LOCAL_PORT"};
    return hop.count(name) == 0;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a `to` that contains `from` cannot loop.
    // `from` must not be empty, as that would match for ever.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

const char* faultName(Fault fault) {
    switch (fault) {
        case Fault::None:
            return "None";
        case Fault::Offline:
            return "Offline";
        case Fault::Refused:
            return "Refused";
        case Fault::Untrusted:
            return "Untrusted";
        case Fault::TimeOut:
            return "TimeOut";
        case Fault::Status500:
            return "Status500";
        case Fault::Malformed:
            return "Malformed";
        case Fault::CutShort:
            return "CutShort";
        case Fault::Huge:
            return "Huge";
        case Fault::TooLarge:
            return "TooLarge";
    }
    // Reached only by a value outside the enum; with no default above, a compiler can warn about a
    // new Fault that lacks a name.
    return "?";
}

struct FaultBackend::Impl {
    // The upstream fields are set before the first listener starts and only read afterwards, so
    // handlers use them without the lock.
    std::string upstreamOrigin;
    std::string upstreamHost;
    int upstreamPort = 0;
    std::filesystem::path upstreamCa;

    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    bool trustedListening = false;

    // Guards the armed path and fault, the generation and the stopping flag.
    std::mutex mutex;
    std::condition_variable released;
    std::string armedPath;
    Fault armedFault = Fault::None;
    unsigned generation = 0;  // bumped by every disarm: held requests of an older one go
    bool stopping = false;

    // Copies the fault out under the lock, so the handler keeps one value even if disarm() runs
    // right after. Armed with "/bundles/" it matches "/bundles/7.glb"; armed with "/bundles" it
    // matches that path alone.
    bool armedFor(const std::string& path, Fault& fault) {
        std::lock_guard lock(mutex);
        fault = armedFault;
        if (armedFault == Fault::None || armedPath.empty()) return false;
        if (path == armedPath) return true;
        return armedPath.back() == '/' && path.rfind(armedPath, 0) == 0;
    }

    void forward(const httplib::Request& req, httplib::Response& res, const std::string& origin) {
        // A client for each request, so handlers running at the same time share no connection.
        httplib::SSLClient client(upstreamHost, upstreamPort);
        client.set_ca_cert_path(upstreamCa.c_str());
        client.enable_server_certificate_verification(true);
        client.set_read_timeout(30);
        httplib::Request up;
        up.method = req.method;
        // The target still carries the query string, which httplib splits off from path.
        up.path = req.target.empty() ? req.path : req.target;
        for (const auto& [name, value] : req.headers)
            if (passesHeader(name)) up.headers.emplace(name, value);
        up.body = req.body;
        auto result = client.send(up);
        // No HTTP answer at all (connection, TLS or time limit) becomes a 502 with httplib's error
        // number; an error status from the upstream is an ordinary answer and passes below.
        if (!result) {
            res.status = 502;
            res.set_content("upstream failed: " + std::to_string(static_cast<int>(result.error())), "text/plain");
            return;
        }
        res.status = result->status;
        for (const auto& [name, value] : result->headers)
            if (passesHeader(name)) res.headers.emplace(name, value);
        res.body = result->body;
        // Only JSON and text are rewritten: a model bundle must arrive byte for byte, even if the
        // address happens to occur in it.
        const std::string type = result->get_header_value("Content-Type");
        if (type.find("json") != std::string::npos || type.find("text") != std::string::npos)
            replaceAll(res.body, upstreamOrigin, origin);
    }

    void misbehave(Fault fault, const std::string& path, httplib::Response& res,
                   std::atomic<std::uint64_t>& hugeBytes) {
        const bool bundle = isBundlePath(path);
        switch (fault) {
            case Fault::TimeOut: {
                std::unique_lock lock(mutex);
                // The wait ends on a changed generation, not on a cleared fault: a request held at
                // generation 4 goes once disarm() makes it 5, even if TimeOut is armed again
                // before this thread wakes. The lock is free during the wait, so other requests
                // and disarm() get through.
                const unsigned mine = generation;
                released.wait_for(lock, std::chrono::seconds(30), [&] { return stopping || generation != mine; });
                res.status = 503;
                res.set_content("late\n", "text/plain");
                return;
            }
            case Fault::Status500:
                res.status = 500;
                res.set_content("Internal server error\n", "text/plain; charset=utf-8");
                return;
            case Fault::TooLarge:
                res.status = 413;
                res.set_content("The form is larger than 1048576 bytes.\n", "text/plain; charset=utf-8");
                return;
            case Fault::Malformed:
                if (bundle) {
                    res.set_header("ETag", "\"changed\"");
                    res.set_content("This is no model bundle, only text where one should be.\n", "model/gltf-binary");
                } else {
                    // The JSON breaks off inside a string but the announced length fits it, so the
                    // transfer succeeds and the parser is what fails.
                    res.set_content(R"({"data": [{"id": 7, "name": "Cra)", "application/json");
                }
                return;
            case Fault::CutShort: {
                // The length 8 is needed because of the zero bytes: without it the string would
                // end after 5.
                const std::string start = bundle ? std::string("glTF\x02\0\0\0", 8) : std::string(R"({"data": [{"id")");
                res.set_content_provider(4096, bundle ? "model/gltf-binary" : "application/json",
                                         [start](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                             if (offset > 0) return false;  // and the connection closes
                                             return sink.write(start.data(), start.size());
                                         });
                return;
            }
            case Fault::Huge:
                // The provider runs after misbehave() has returned, so it may refer only to what
                // outlives the request; hugeBytes is a member of FaultBackend, which stops the
                // listener before it goes.
                res.set_content_provider(static_cast<std::size_t>(hugeLength()),
                                         bundle ? "model/gltf-binary" : "application/json",
                                         [&hugeBytes](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                             static const std::string zeros(256 * 1024, '\0');
                                             // Never more than what is left of the announced
                                             // length; httplib calls again for the rest.
                                             const std::size_t n = std::min(length, zeros.size());
                                             if (!sink.write(zeros.data(), n)) return false;
                                             // Counted after the write, so a piece refused because
                                             // the app hung up is left out.
                                             hugeBytes += n;
                                             return true;
                                         });
                return;
            default:
                return;
        }
    }
};

FaultBackend::FaultBackend(std::string upstreamOrigin, std::filesystem::path upstreamCaFile)
    : impl_(std::make_unique<Impl>()) {
    impl_->upstreamOrigin = std::move(upstreamOrigin);
    const std::string prefix = "https://";
    const std::size_t colon = impl_->upstreamOrigin.rfind(':');
    if (impl_->upstreamOrigin.rfind(prefix, 0) != 0 || colon == std::string::npos || colon < prefix.size())
        throw std::invalid_argument("FaultBackend needs an https://host:port upstream");
    impl_->upstreamHost = impl_->upstreamOrigin.substr(prefix.size(), colon - prefix.size());
    impl_->upstreamPort = std::stoi(impl_->upstreamOrigin.substr(colon + 1));
    impl_->upstreamCa = std::move(upstreamCaFile);
    startListening(true);
}

FaultBackend::~FaultBackend() {
    {
        // Set under the lock, so a handler about to wait cannot miss it; the join in
        // stopListening() would otherwise sit out the handler's 30 seconds.
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->released.notify_all();
    stopListening();
}

void FaultBackend::startListening(bool trusted) {
    const TestCertificate& cert = trusted ? trusted_ : stranger_;
    auto server = std::make_unique<httplib::SSLServer>(cert.certFile().c_str(), cert.keyFile().c_str());
    if (!server->is_valid()) throw std::runtime_error("FaultBackend: TLS set-up failed");
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        Fault fault;
        if (impl_->armedFor(req.path, fault)) {
            ++faulted_;
            impl_->misbehave(fault, req.path, res, hugeBytes_);
            return;
        }
        impl_->forward(req, res, origin());
    };
    server->Get(".*", handler);
    server->Post(".*", handler);
    server->Put(".*", handler);
    server->Delete(".*", handler);
    // Only the first start picks a port; each later one must get the same port back.
    if (port_ == 0) {
        port_ = server->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("FaultBackend: no port");
    } else {
        // The same port again (httplib sets SO_REUSEADDR); a moment's retry covers a slow release.
        bool bound = false;
        // 50 tries 20 ms apart: about a second before giving up.
        for (int i = 0; i < 50 && !(bound = server->bind_to_port("127.0.0.1", port_)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!bound)
            throw std::runtime_error("FaultBackend: port " + std::to_string(port_) + " could not be bound again");
    }
    httplib::SSLServer* raw = server.get();
    impl_->server = std::move(server);
    // The thread uses the server through a plain pointer, which holds because stopListening()
    // joins before it destroys the server. The wait below lets callers connect at once.
    impl_->thread = std::thread([raw] { raw->listen_after_bind(); });
    while (!raw->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    impl_->trustedListening = trusted;
}

void FaultBackend::stopListening() {
    // Nothing to do when already stopped, as in disarm() after Refused.
    if (!impl_->server) return;
    impl_->server->stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    impl_->server.reset();
    impl_->trustedListening = false;
}

void FaultBackend::arm(const std::string& path, Fault fault) {
    // Starts from a clean state: counters at zero, held requests released and the trusted listener
    // back.
    disarm();
    {
        std::lock_guard lock(impl_->mutex);
        impl_->armedPath = path;
        impl_->armedFault = fault;
    }
    if (fault == Fault::Refused) stopListening();
    if (fault == Fault::Untrusted) {
        stopListening();
        startListening(false);
    }
}

void FaultBackend::disarm() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->armedFault = Fault::None;
        impl_->armedPath.clear();
        ++impl_->generation;
    }
    impl_->released.notify_all();
    faulted_ = 0;
    hugeBytes_ = 0;
    // Only Refused and Untrusted leave the trusted listener down; after other faults it keeps
    // running undisturbed.
    if (!impl_->trustedListening) {
        stopListening();
        startListening(true);
    }
}

}  // namespace testing_support
