#pragma once

#include "server/src/Database.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

// The mails to deliver, in the database (`mail_queue`) so that any instance can send what any
// other accepted: a mail stays queued until an SMTP server has taken it, and a failed attempt
// comes back after a wait that doubles from 10 s (`--smtp-retry`) up to an hour. An instance claims a few due
// mails for a while before it sends them, so two instances never send one mail at the same time;
// a claim whose instance died runs out and the mail is sent again, with its Message-ID unchanged.
class MailQueue {
public:
    struct Mail {
        std::string messageId;
        std::string recipient;
        std::string text;
        std::int64_t attempts = 0;
    };
    struct State {
        std::string state;  // "queued" or "delivered"
        std::int64_t attempts = 0;
        std::int64_t at = 0;  // delivered at, or next attempt at (seconds since 1970)
    };

    // `firstRetry`: the wait after the first failed attempt.
    explicit MailQueue(Database& db, std::chrono::seconds firstRetry = std::chrono::seconds(10));

    void enqueue(const std::string& messageId, const std::string& recipient, const std::string& text);
    // The same, for a caller that holds db.lock() (and maybe a transaction it commits itself).
    void enqueueLocked(const std::string& messageId, const std::string& recipient, const std::string& text);
    // Up to `limit` due mails, claimed for `claim`.
    std::vector<Mail> claimDue(std::size_t limit, std::chrono::seconds claim);
    void delivered(const std::string& messageId);
    void failed(const std::string& messageId, std::int64_t attempts);
    std::optional<State> state(const std::string& messageId);

    std::chrono::seconds retryWait(std::int64_t attempts) const;

private:
    Database& db_;
    std::chrono::seconds firstRetry_;
};

}  // namespace server
