#pragma once

#include "tests/support/TestCertificate.h"

#include <atomic>
#include <memory>
#include <string>

// The servers of the suite, started once on 127.0.0.1 and stopped after the last test:
//  - tls:       HTTPS with a certificate for 127.0.0.1 (trusted through caFile());
//  - wrongHost: HTTPS with a certificate for another host name only (trusted, but mismatched);
//  - plain:     plain HTTP, to prove that nothing is ever sent there.
// tls routes: /echo (GET, POST: method, headers and body back as "key: value" lines),
// /cookies, /redirect, /bundle (kBundleSize bytes in slow pieces), /bundle-redirect,
// /to-http, /slow (answers after 5 s or at shutdown), /endless (64 MiB without a length),
// /long-headers (?bytes, ?count: header lines that long), /huge (announces 5 GB), /trickle (2 bytes every 100 ms); anything else is 404.
class TestServers {
public:
    static constexpr std::size_t kBundleSize = 256 * 1024;
    static TestServers& get();

    std::string tlsUrl(const std::string& path) const;
    std::string wrongHostUrl(const std::string& path) const;
    std::string plainUrl(const std::string& path) const;
    std::string caFile() const;
    std::string otherCaFile() const;
    int plainHits() const;
    static unsigned char bundleByte(std::size_t i) { return static_cast<unsigned char>((i * 31 + 7) & 0xFF); }

    void stop();
    ~TestServers();

private:
    TestServers();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
