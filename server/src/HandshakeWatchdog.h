#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <thread>

namespace server {

// Ends TLS handshakes that take too long in all. The HTTP library waits for each piece of a
// handshake with a time-out of its own, so a client trickling its ClientHello a byte at a time
// would hold a worker for as long as it likes; this cuts such a connection (shutdown of its
// socket) once the whole handshake has run past the limit, whatever it sends meanwhile.
class HandshakeWatchdog {
public:
    explicit HandshakeWatchdog(std::chrono::milliseconds limit);
    ~HandshakeWatchdog();
    HandshakeWatchdog(const HandshakeWatchdog&) = delete;
    HandshakeWatchdog& operator=(const HandshakeWatchdog&) = delete;

    // Watches every handshake of connections made with this context.
    void install(SSL_CTX& ctx);
    // Handshakes cut so far.
    std::size_t cut() const;

private:
    static void onInfo(const SSL* ssl, int where, int ret);
    static void onFree(void* parent, void* ptr, CRYPTO_EX_DATA* data, int index, long argl, void* argp);
    static int connectionIndex();
    void begin(const SSL* ssl);
    void end(const SSL* ssl);
    void run();

    struct Entry {
        int fd;
        std::chrono::steady_clock::time_point deadline;
    };
    const std::chrono::milliseconds limit_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::map<const SSL*, Entry> running_;
    std::size_t cut_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace server
