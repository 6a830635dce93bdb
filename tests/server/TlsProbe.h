#pragma once

#include <string>

namespace servertest {

// A bare OpenSSL handshake with 127.0.0.1:port at exactly one protocol version. The client side
// allows every old version and cipher (security level 0), so a refusal comes from the server.
class TlsProbe {
public:
    struct Result {
        bool connected = false;
        int reason = 0;  // OpenSSL's reason code of the first error when not connected
        std::string error;
    };

    // `ciphers`: the TLS 1.2 suites the client offers (OpenSSL's list syntax).
    static Result handshake(int port, int version, const char* ciphers = "ALL:@SECLEVEL=0");
    // Sends `bytes` over TLS (no certificate check: the peer is our own child on loopback) and
    // returns what comes back until a whole reply is in, the server closes or `waitMs` has passed.
    static std::string exchange(int port, const std::string& bytes, int waitMs);
    // A plain TCP connection to 127.0.0.1:port; -1 when it could not be made.
    static int connectLoopback(int port);
};

}  // namespace servertest
