#pragma once

#include "tests/support/TestCertificate.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace testing_support {

// What the back end does wrong, for one path at a time.
enum class Fault {
    None,
    Offline,    // nothing here: the device itself is out of reach (the platform's offline switch)
    Refused,    // nothing listens on the port any more
    Untrusted,  // the port answers with a certificate the app's CA file does not vouch for
    TimeOut,    // the request is taken and never answered
    Status500,  // "500 Internal server error", as the reference back end sends it
    Malformed,  // 200 with a body that is neither the expected JSON, text nor a model bundle
    CutShort,   // a length is announced, a few bytes come, then the connection closes
    Huge,       // a length past every cap of the app is announced, and zeros stream as fast as they go
    TooLarge,   // 413 with a text naming the limit, as the back end refuses a body over its limit
};
const char* faultName(Fault fault);

// A TLS proxy on 127.0.0.1 in front of the reference back end: every request is passed on to
// `upstream` and its answer passed back (with the upstream's own address in a reply rewritten to
// the proxy's, so that the bundle addresses of the machine list lead here too), except the
// requests on the armed path, which meet the armed fault. The port stays the same for the
// proxy's life, as the app reads its back-end address once per process.
class FaultBackend {
public:
    FaultBackend(std::string upstreamOrigin, std::filesystem::path upstreamCaFile);
    ~FaultBackend();
    FaultBackend(const FaultBackend&) = delete;
    FaultBackend& operator=(const FaultBackend&) = delete;

    std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
    // The certificate the app must trust (the one for a refused trust is never in it).
    std::filesystem::path caFile() const { return trusted_.certFile(); }

    // From now on, requests whose path is `path` (or, for a path ending in "/", starts with it)
    // meet `fault`. Refused and Untrusted concern the whole port; Offline changes nothing here.
    void arm(const std::string& path, Fault fault);
    // Everything passes again; requests held by TimeOut are let go.
    void disarm();

    // Requests that met the armed fault since it was armed.
    int faultedRequests() const { return faulted_.load(); }
    // Body bytes the Huge fault managed to hand to the connection since it was armed.
    std::uint64_t hugeBytesSent() const { return hugeBytes_.load(); }

private:
    struct Impl;
    void startListening(bool trusted);
    void stopListening();

    TestCertificate trusted_{"IP:127.0.0.1,DNS:localhost"};
    TestCertificate stranger_{"IP:127.0.0.1,DNS:localhost"};
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
    std::atomic<int> faulted_{0};
    std::atomic<std::uint64_t> hugeBytes_{0};
};

}  // namespace testing_support
