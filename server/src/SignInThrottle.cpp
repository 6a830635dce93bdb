/*
 * Keeps a map of attempt counts and block times, guarded by one mutex that the public methods hold
 * for their whole run. Asking with retryAfter changes nothing; record counts an attempt and sets
 * the block, and clear drops the key. prune runs inside record with the lock already held, so it
 * takes none itself.
 */
#include "server/src/SignInThrottle.h"

#include <algorithm>

namespace server {

SignInThrottle::SignInThrottle(int freeAttempts, std::chrono::seconds ceiling, std::chrono::seconds forgetAfter, std::size_t maxKeys)
    : freeAttempts_(freeAttempts), ceiling_(ceiling), forgetAfter_(forgetAfter), maxKeys_(maxKeys) {}

std::optional<std::chrono::seconds> SignInThrottle::retryAfter(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end() || it->second.blockedUntil <= now) return std::nullopt;
    // Rounded up: with 1.2 s left the answer is 2 s, so this block is over once a caller has
    // waited that long.
    auto wait = std::chrono::ceil<std::chrono::seconds>(it->second.blockedUntil - now);
    return std::max(wait, std::chrono::seconds(1));
}

void SignInThrottle::record(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (entries_.size() >= maxKeys_ && !entries_.count(key)) prune(now);
    Entry& e = entries_[key];
    if (e.attempts > 0 && now - e.last > forgetAfter_) e = Entry{};
    ++e.attempts;
    e.last = now;
    // With five free attempts the sixth gives over = 1 and a wait of 1 s, the eighth 4 s.
    const int over = e.attempts - freeAttempts_;
    if (over <= 0) return;
    // 1 s, 2 s, 4 s ... up to the ceiling.
    const auto wait = over > 20 ? ceiling_ : std::min<std::chrono::seconds>(std::chrono::seconds(1LL << (over - 1)), ceiling_);
    e.blockedUntil = now + wait;
}

void SignInThrottle::clear(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

void SignInThrottle::prune(Clock::time_point now) {
    std::erase_if(entries_, [&](const auto& kv) { return kv.second.blockedUntil <= now && now - kv.second.last > forgetAfter_; });
    while (entries_.size() >= maxKeys_) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                       [](const auto& a, const auto& b) { return a.second.last < b.second.last; });
        entries_.erase(oldest);
    }
}

}  // namespace server
