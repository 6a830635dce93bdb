/*
 * Keeps outgoing mails as database rows and hands them out for delivery. A row starts as queued
 * and due, is claimed for a limited time by claimDue(), and then is either marked delivered or
 * given a later attempt time. Both outcomes clear the claim; if neither is reported, the claim
 * runs out by itself. Times are whole seconds since 1970, so the columns can be compared directly.
 */
#include "server/src/MailQueue.h"

#include <algorithm>
#include <ctime>

namespace server {
namespace {

std::int64_t now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

MailQueue::MailQueue(Database& db, std::chrono::seconds firstRetry) : db_(db), firstRetry_(firstRetry) {}

void MailQueue::enqueue(const std::string& messageId, const std::string& recipient, const std::string& text) {
    auto lock = db_.lock();
    enqueueLocked(messageId, recipient, text);
}

// The zeros for the next attempt and the claim make the mail due at once. The caller must already
// hold the database lock.
void MailQueue::enqueueLocked(const std::string& messageId, const std::string& recipient, const std::string& text) {
    db_.prepare(
           "INSERT INTO mail_queue (message_id, recipient, message, state, attempts, next_attempt_at, claimed_until, "
           "delivered_at, created_at) VALUES (?, ?, ?, 'queued', 0, 0, 0, 0, ?)")
        .bind(1, messageId)
        .bind(2, recipient)
        .bind(3, text)
        .bind(4, now())
        .run();
}

// With the time at 1000 and a claim of 180 s, the rows are held until 1180: a call at 1179 passes
// them over, one at 1180 may take them. The inner ORDER BY picks the oldest mails, but RETURNING
// promises no order for the result.
std::vector<MailQueue::Mail> MailQueue::claimDue(std::size_t limit, std::chrono::seconds claim) {
    const std::int64_t t = now();
    auto lock = db_.lock();
    // The conditions stand in the update itself as well as in the choice: an instance that
    // waited for another's claim on the same rows sees them claimed and leaves them.
    auto s = db_.prepare(
        "UPDATE mail_queue SET claimed_until = ? WHERE state = 'queued' AND next_attempt_at <= ? AND claimed_until <= ? "
        "AND message_id IN (SELECT message_id FROM mail_queue WHERE state = 'queued' AND next_attempt_at <= ? "
        "AND claimed_until <= ? ORDER BY created_at LIMIT ?) RETURNING message_id, recipient, message, attempts");
    s.bind(1, t + claim.count()).bind(2, t).bind(3, t).bind(4, t).bind(5, t).bind(6, static_cast<std::int64_t>(limit));
    std::vector<Mail> out;
    while (s.step()) out.push_back({s.text(0), s.text(1), s.text(2), s.integer(3)});
    return out;
}

// The changed state takes the row out of claimDue() for good; the row itself stays, so state() can
// still report it.
void MailQueue::delivered(const std::string& messageId) {
    auto lock = db_.lock();
    db_.prepare("UPDATE mail_queue SET state = 'delivered', delivered_at = ?, attempts = attempts + 1, claimed_until = 0 "
                "WHERE message_id = ?")
        .bind(1, now())
        .bind(2, messageId)
        .run();
}

std::chrono::seconds MailQueue::retryWait(std::int64_t attempts) const {
    // 10 s, 20 s, 40 s ... up to an hour.
    const std::int64_t doublings = std::clamp<std::int64_t>(attempts - 1, 0, 20);
    // With 10 s as the first wait, attempt 1 shifts by 0 and gives 10 s, attempt 9 gives 2560 s,
    // and attempt 10 would give 5120 s and is cut to 3600 s. The cap of 20 doublings keeps the
    // shift small however high the count climbs.
    return std::chrono::seconds(std::min<std::int64_t>(firstRetry_.count() << doublings, 3600));
}

// `attempts` must include the attempt that just failed: it is stored as given, not added to the
// stored count. Clearing the claim leaves the wait alone to decide when the mail is due.
void MailQueue::failed(const std::string& messageId, std::int64_t attempts) {
    auto lock = db_.lock();
    db_.prepare("UPDATE mail_queue SET attempts = ?, next_attempt_at = ?, claimed_until = 0 WHERE message_id = ?")
        .bind(1, attempts)
        .bind(2, now() + retryWait(attempts).count())
        .bind(3, messageId)
        .run();
}

std::optional<MailQueue::State> MailQueue::state(const std::string& messageId) {
    auto lock = db_.lock();
    auto s = db_.prepare("SELECT state, attempts, delivered_at, next_attempt_at FROM mail_queue WHERE message_id = ?");
    s.bind(1, messageId);
    if (!s.step()) return std::nullopt;
    State st;
    st.state = s.text(0);
    st.attempts = s.integer(1);
    // A queued mail has no delivery time yet, so the next attempt is reported instead.
    st.at = st.state == "delivered" ? s.integer(2) : s.integer(3);
    return st;
}

}  // namespace server
