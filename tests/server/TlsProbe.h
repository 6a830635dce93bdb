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

    static Result handshake(int port, int version);
};

}  // namespace servertest
