#pragma once

#include <chrono>
#include <string>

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
    std::chrono::milliseconds downloadTimeout{600'000};   // a whole bundle download
    std::chrono::milliseconds stallTimeout{30'000};       // a download that receives nothing this long ends
    int maxRedirects = 5;                                 // downloads only; API calls never follow one
};

}  // namespace engine
