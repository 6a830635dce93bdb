#include "server/src/HandshakeWatchdog.h"

#include <sys/socket.h>

namespace server {
namespace {

// Marks a connection whose handshake was seen starting: a later start (a post-handshake
// message of TLS 1.3) is not a new handshake to time.
char kSeen = 0;

// Where a context keeps its watchdog and a connection its mark: one slot each per process.
int contextIndex() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

HandshakeWatchdog* watchdogOf(const SSL* ssl) {
    SSL_CTX* ctx = SSL_get_SSL_CTX(ssl);
    return ctx ? static_cast<HandshakeWatchdog*>(SSL_CTX_get_ex_data(ctx, contextIndex())) : nullptr;
}

}  // namespace

int HandshakeWatchdog::connectionIndex() {
    // Freeing a connection ends its watch, always before the library closes its socket: a
    // descriptor that is watched is never one that was closed and handed to another client.
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &HandshakeWatchdog::onFree);
    return index;
}

HandshakeWatchdog::HandshakeWatchdog(std::chrono::milliseconds limit) : limit_(limit) {
    thread_ = std::thread([this] { run(); });
}

HandshakeWatchdog::~HandshakeWatchdog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void HandshakeWatchdog::install(SSL_CTX& ctx) {
    connectionIndex();
    SSL_CTX_set_ex_data(&ctx, contextIndex(), this);
    SSL_CTX_set_info_callback(&ctx, &HandshakeWatchdog::onInfo);
}

std::size_t HandshakeWatchdog::cut() const {
    std::lock_guard lock(mutex_);
    return cut_;
}

void HandshakeWatchdog::onInfo(const SSL* ssl, int where, int) {
    if (!(where & (SSL_CB_HANDSHAKE_START | SSL_CB_HANDSHAKE_DONE))) return;
    HandshakeWatchdog* self = watchdogOf(ssl);
    if (!self) return;
    if (where & SSL_CB_HANDSHAKE_START) self->begin(ssl);
    else self->end(ssl);
}

void HandshakeWatchdog::onFree(void* parent, void* mark, CRYPTO_EX_DATA*, int, long, void*) {
    if (mark != &kSeen) return;  // never watched
    if (HandshakeWatchdog* self = watchdogOf(static_cast<const SSL*>(parent))) self->end(static_cast<const SSL*>(parent));
}

void HandshakeWatchdog::begin(const SSL* ssl) {
    if (SSL_get_ex_data(ssl, connectionIndex()) == &kSeen) return;
    SSL_set_ex_data(const_cast<SSL*>(ssl), connectionIndex(), &kSeen);
    const int fd = SSL_get_fd(ssl);
    if (fd < 0) return;
    std::lock_guard lock(mutex_);
    running_[ssl] = Entry{fd, std::chrono::steady_clock::now() + limit_};
}

void HandshakeWatchdog::end(const SSL* ssl) {
    std::lock_guard lock(mutex_);
    running_.erase(ssl);
}

void HandshakeWatchdog::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, std::chrono::milliseconds(200));
        const auto now = std::chrono::steady_clock::now();
        for (auto it = running_.begin(); it != running_.end();) {
            if (it->second.deadline > now) {
                ++it;
                continue;
            }
            // The worker waiting on this socket wakes to an end of stream and gives up.
            ::shutdown(it->second.fd, SHUT_RDWR);
            ++cut_;
            it = running_.erase(it);
        }
    }
}

}  // namespace server
