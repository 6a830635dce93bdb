#pragma once

#include "server/src/Database.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

namespace server {

// Counts attempts per key (an account's e-mail, a client's address) and holds a key back once it
// has had its free attempts: first for one second, doubling with every further attempt up to a
// ceiling. A key that stays quiet for `forgetAfter` starts afresh; a success clears it. The
// counts live in the database (`attempt_counters`, one row per scope and key), so every instance
// on one database counts the same attempts and a guesser gains nothing by spreading them over
// instances; quiet rows are swept away now and then.
class SignInThrottle {
public:
    using Clock = std::chrono::system_clock;  // shared by the instances, unlike a steady clock

    SignInThrottle(Database& db, std::string scope, int freeAttempts, std::chrono::seconds ceiling,
                   std::chrono::seconds forgetAfter);

    // How long the key must still wait; none when it may try now.
    std::optional<std::chrono::seconds> retryAfter(const std::string& key, Clock::time_point now = Clock::now());
    void record(const std::string& key, Clock::time_point now = Clock::now());
    void clear(const std::string& key);

private:
    void sweep(std::int64_t nowMs);

    Database& db_;
    const std::string scope_;
    const int freeAttempts_;
    const std::chrono::seconds ceiling_;
    const std::chrono::seconds forgetAfter_;
    std::atomic<unsigned> recorded_{0};
};

}  // namespace server
