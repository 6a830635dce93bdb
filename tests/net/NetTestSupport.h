#pragma once

#include "TestServers.h"

#include "engine/net/HttpSettings.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

// Settings that trust the suite's TLS server.
inline engine::HttpSettings trustedSettings() {
    engine::HttpSettings s;
    s.caFile = TestServers::get().caFile();
    return s;
}

// A port on 127.0.0.1 that nothing listens on (bound, then released).
inline int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Calls poll() the way the frame loop does, until done() or a generous bound.
template <typename Poll, typename Done>
bool pollUntil(Poll poll, Done done, std::chrono::seconds bound = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The value of a "key: value" line of the echo route, or "(missing)".
inline std::string echoed(const std::string& body, const std::string& key) {
    std::string prefix = key + ": ";
    std::size_t pos = 0;
    while (pos < body.size()) {
        std::size_t end = body.find('\n', pos);
        if (end == std::string::npos) end = body.size();
        if (body.compare(pos, prefix.size(), prefix) == 0) return body.substr(pos + prefix.size(), end - pos - prefix.size());
        pos = end + 1;
    }
    return "(missing)";
}
