/*
 * Keeps, for a scope and key, a count of attempts and a time until which the key is held back,
 * both in `attempt_counters`. Nothing here refuses an attempt: the caller asks `retryAfter` first,
 * calls `record` to count an attempt and `clear` to drop the count. `record` writes the block that
 * `retryAfter` later reads. Throttles with different scopes share the table without touching each
 * other's rows.
 */
#include "server/src/SignInThrottle.h"

#include <algorithm>
#include <utility>

namespace server {
namespace {

// Whole milliseconds since the epoch, the unit of `last_at` and `blocked_until`.
std::int64_t milliseconds(SignInThrottle::Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

}  // namespace

SignInThrottle::SignInThrottle(Database& db, std::string scope, int freeAttempts, std::chrono::seconds ceiling,
                               std::chrono::seconds forgetAfter)
    : db_(db), scope_(std::move(scope)), freeAttempts_(freeAttempts), ceiling_(ceiling), forgetAfter_(forgetAfter) {}

std::optional<std::chrono::seconds> SignInThrottle::retryAfter(const std::string& key, Clock::time_point now) {
    const std::int64_t nowMs = milliseconds(now);
    std::int64_t blockedUntil = 0;
    {
        auto lock = db_.lock();
        auto s = db_.prepare("SELECT blocked_until FROM attempt_counters WHERE scope = ? AND key = ?");
        s.bind(1, scope_).bind(2, key);
        if (!s.step()) return std::nullopt;
        blockedUntil = s.integer(0);
    }
    if (blockedUntil <= nowMs) return std::nullopt;
    // Rounds up, so that a caller who waits the given time is not refused again: 1 ms left gives 1
    // s, 1001 ms give 2 s.
    const std::int64_t waitSeconds = (blockedUntil - nowMs + 999) / 1000;
    return std::chrono::seconds(std::max<std::int64_t>(waitSeconds, 1));
}

void SignInThrottle::record(const std::string& key, Clock::time_point now) {
    const std::int64_t nowMs = milliseconds(now);
    const std::int64_t forgetMs = forgetAfter_.count() * 1000;
    // Every 1000th call on this object sweeps, before the lock below is taken, because `sweep`
    // locks for itself.
    if (++recorded_ % 1000 == 0) sweep(nowMs);
    auto lock = db_.lock();
    Database::Transaction transaction(db_);
    // One statement counts the attempt, so attempts at the same moment on two instances are
    // both counted.
    auto count = db_.prepare(
        "INSERT INTO attempt_counters (scope, key, attempts, last_at, blocked_until) VALUES (?, ?, 1, ?, 0) "
        "ON CONFLICT (scope, key) DO UPDATE SET "
        "attempts = CASE WHEN excluded.last_at - attempt_counters.last_at > ? THEN 1 ELSE attempt_counters.attempts + 1 END, "
        "last_at = excluded.last_at RETURNING attempts");
    count.bind(1, scope_).bind(2, key).bind(3, nowMs).bind(4, forgetMs);
    // The first returned column is the new count, not a row id; the call also runs the statement
    // to its end before the next one.
    const std::int64_t attempts = count.insertedId();
    const std::int64_t over = attempts - freeAttempts_;
    if (over > 0) {
        // 1 s, 2 s, 4 s ... up to the ceiling.
        const std::int64_t ceilingMs = ceiling_.count() * 1000;
        // With 5 free attempts the 6th has `over` 1 and waits 1 s, the 8th has `over` 3 and waits
        // 4 s. Past 20 the ceiling is taken directly, which keeps the shift far from overflowing.
        const std::int64_t waitMs = over > 20 ? ceilingMs : std::min<std::int64_t>((std::int64_t{1} << (over - 1)) * 1000, ceilingMs);
        // The later time wins, so an attempt stamped by a slower clock cannot shorten a block
        // already set.
        db_.prepare(
               "UPDATE attempt_counters SET blocked_until = CASE WHEN blocked_until < ? THEN ? ELSE blocked_until END "
               "WHERE scope = ? AND key = ?")
            .bind(1, nowMs + waitMs)
            .bind(2, nowMs + waitMs)
            .bind(3, scope_)
            .bind(4, key)
            .run();
    }
    transaction.commit();
}

void SignInThrottle::clear(const std::string& key) {
    auto lock = db_.lock();
    db_.prepare("DELETE FROM attempt_counters WHERE scope = ? AND key = ?").bind(1, scope_).bind(2, key).run();
}

// A row goes only when it is quiet for longer than `forgetAfter_` and its block is over, so a
// ceiling longer than `forgetAfter_` still holds.
void SignInThrottle::sweep(std::int64_t nowMs) {
    auto lock = db_.lock();
    db_.prepare("DELETE FROM attempt_counters WHERE scope = ? AND last_at < ? AND blocked_until <= ?")
        .bind(1, scope_)
        .bind(2, nowMs - forgetAfter_.count() * 1000)
        .bind(3, nowMs)
        .run();
}

}  // namespace server
