#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/DeviceMemory.h"

namespace engine {

// How every exchange of a client (and its downloads) is made. TLS 1.2 at least, peer and host
// verification always on, https only: none of these can be switched off here by design.
struct HttpSettings {
    // Extra trust anchors (PEM), e.g. the reference back end's own certificate.
    std::string caFile;
    // True: caFile is trusted in addition to the system store; false: caFile alone.
    bool useSystemStore = true;

    std::chrono::milliseconds connectTimeout{10'000};
    std::chrono::milliseconds timeout{30'000};            // a whole API exchange
    std::chrono::milliseconds largeReplyTimeout{120'000}; // a whole API exchange with a large reply (a full machine list)
    std::chrono::milliseconds downloadTimeout{600'000};   // a whole bundle download
    std::chrono::milliseconds stallTimeout{30'000};       // a download slower than stallBytesPerSecond this long ends
    long stallBytesPerSecond = 1024;                      // a trickle below this is a stall, not progress
    int maxRedirects = 5;                                 // downloads only; API calls never follow one

    // The most a reply may hold; a larger one is refused as soon as it is announced or
    // reaches the limit, and nothing of it is kept.
    std::uint64_t maxReplyBytes = 16ull << 20;                                 // an API reply (JSON)
    std::uint64_t maxDownloadBytes =
        DeviceMemory::maxBundleBytes();  // a model bundle: a quarter of the memory, at least the build setting
    // A reply's header lines: one may hold at most maxHeaderLineBytes, all of them together
    // maxHeaderBytes; more ends the exchange with the reason (a validator is never that long).
    std::size_t maxHeaderLineBytes = std::size_t{8} << 10;
    std::size_t maxHeaderBytes = std::size_t{64} << 10;
};

}  // namespace engine
