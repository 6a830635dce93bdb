/*
 * A small TLS client for tests, run with OpenSSL over a plain TCP connection to the loopback
 * address. One call tries a handshake at a single protocol version and reports success or the
 * library's reason for failure; the other sends raw bytes and returns the raw reply. Each call
 * opens and frees its own socket, context and connection, so calls share nothing but OpenSSL's
 * error queue.
 */
#include "tests/server/TlsProbe.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace servertest {
namespace {

// True once `received` holds a reply's head and all the body its Content-Length announces
// (an interim "100 Continue" is not a reply).
bool wholeResponse(const std::string& received) {
    std::size_t start = 0;
    // Steps over each interim reply, whose head ends at the blank line; 12 is the length of
    // "HTTP/1.1 100".
    while (received.compare(start, 12, "HTTP/1.1 100") == 0) {
        std::size_t end = received.find("\r\n\r\n", start);
        if (end == std::string::npos) return false;
        start = end + 4;
    }
    std::size_t headEnd = received.find("\r\n\r\n", start);
    if (headEnd == std::string::npos) return false;
    std::size_t length = 0;
    std::size_t at = received.find("Content-Length: ", start);
    // A match beyond the head belongs to the body and is ignored. Without the header the length
    // stays 0 and the reply is whole at its blank line. With headEnd at 100 and a length of 5, 109
    // bytes are needed.
    if (at != std::string::npos && at < headEnd) length = std::stoul(received.substr(at + 16));
    return received.size() >= headEnd + 4 + length;
}

}  // namespace

int TlsProbe::connectLoopback(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TlsProbe::Result TlsProbe::handshake(int port, int version, const char* ciphers) {
    Result result;
    int fd = connectLoopback(port);
    if (fd < 0) {
        result.error = "tcp connect failed";
        return result;
    }
    // ERR_get_error returns the oldest entry of the thread's queue, so a leftover from earlier
    // would be reported as this handshake's reason.
    ERR_clear_error();
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    // Level 0 lets the client offer old versions and weak ciphers, so that a refusal comes from
    // the server and not from the local library.
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_cipher_list(ctx, ciphers);
    // Equal minimum and maximum pin the handshake to one version.
    SSL_CTX_set_min_proto_version(ctx, version);
    SSL_CTX_set_max_proto_version(ctx, version);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) == 1) {
        result.connected = true;
        SSL_shutdown(ssl);
    } else {
        unsigned long e = ERR_get_error();
        result.reason = ERR_GET_REASON(e);
        char text[256];
        ERR_error_string_n(e, text, sizeof text);
        result.error = text;
    }
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    ::close(fd);
    return result;
}

std::string TlsProbe::exchange(int port, const std::string& bytes, int waitMs) {
    std::string received;
    int fd = connectLoopback(port);
    if (fd < 0) return received;
    // Splits milliseconds into seconds and microseconds: 1500 gives 1 and 500000. The limit holds
    // for each receive, not for the whole exchange.
    timeval tv{waitMs / 1000, (waitMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) == 1 && SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) > 0) {
        char buffer[4096];
        for (;;) {
            int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0) break;
            received.append(buffer, static_cast<std::size_t>(n));
            // Without this stop, a connection the server keeps open would hold the next read until
            // the timeout.
            if (wholeResponse(received)) break;
        }
    }
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    ::close(fd);
    return received;
}

}  // namespace servertest
