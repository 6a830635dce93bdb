#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace server {

// Counts attempts per key (an account's e-mail, a client's address) and holds a key back once it
// has had its free attempts: first for one second, doubling with every further attempt up to a
// ceiling. A key that stays quiet for `forgetAfter` starts afresh; a success clears it. The
// table is bounded: past `maxKeys` the quiet keys are dropped first, then the oldest.
class SignInThrottle {
public:
    using Clock = std::chrono::steady_clock;

    SignInThrottle(int freeAttempts, std::chrono::seconds ceiling, std::chrono::seconds forgetAfter, std::size_t maxKeys = 100000);

    // How long the key must still wait; none when it may try now.
    std::optional<std::chrono::seconds> retryAfter(const std::string& key, Clock::time_point now = Clock::now());
    void record(const std::string& key, Clock::time_point now = Clock::now());
    void clear(const std::string& key);

private:
    struct Entry {
        int attempts = 0;
        Clock::time_point last;
        Clock::time_point blockedUntil;
    };
    void prune(Clock::time_point now);

    const int freeAttempts_;
    const std::chrono::seconds ceiling_;
    const std::chrono::seconds forgetAfter_;
    const std::size_t maxKeys_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

}  // namespace server
