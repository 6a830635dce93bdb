#include "server/src/Sessions.h"

#include "server/src/Secrets.h"

namespace server {

Sessions::Sessions(Database& db, std::chrono::seconds accessLifetime, std::chrono::seconds refreshLifetime, Clock clock)
    : db_(db), accessLifetime_(accessLifetime), refreshLifetime_(refreshLifetime), now_(std::move(clock)) {}

Sessions::Tokens Sessions::issue(std::int64_t accountId) {
    auto lock = db_.lock();
    // A new sign-in's pair is not worth a wait for the disk: a power cut just after it costs the
    // app a sign-in again. (A renewal is full: losing it would bring back the token it used up.)
    Database::Transaction transaction(db_, Database::Transaction::Durability::Relaxed);
    Tokens tokens = issueLocked(accountId);
    transaction.commit();
    return tokens;
}

Sessions::Tokens Sessions::issueLocked(std::int64_t accountId) {
    // Expired rows are of no use to anyone; drop them while we are here.
    db_.prepare("DELETE FROM access_tokens WHERE expires_at <= ?").bind(1, now_()).run();
    db_.prepare("DELETE FROM refresh_tokens WHERE expires_at <= ?").bind(1, now_()).run();

    Tokens tokens{Secrets::randomToken(), Secrets::randomToken()};
    db_.prepare("INSERT INTO access_tokens (token_hash, account_id, expires_at) VALUES (?, ?, ?)")
        .bind(1, Secrets::tokenDigest(tokens.accessToken))
        .bind(2, accountId)
        .bind(3, now_() + accessLifetime_.count())
        .run();
    db_.prepare("INSERT INTO refresh_tokens (token_hash, account_id, expires_at) VALUES (?, ?, ?)")
        .bind(1, Secrets::tokenDigest(tokens.refreshToken))
        .bind(2, accountId)
        .bind(3, now_() + refreshLifetime_.count())
        .run();
    // Each sign-in adds a pair; an account keeps only its newest few (its devices), so signing
    // in over and over does not pile up rows until they expire.
    // The order of issue: SQLite's rowid, PostgreSQL's identity column `seq`.
    const std::string order = db_.dialect() == StoreConnection::Dialect::Sqlite ? "rowid" : "seq";
    for (const char* table : {"access_tokens", "refresh_tokens"}) {
        db_.prepare(std::string("DELETE FROM ") + table + " WHERE account_id = ? AND " + order + " NOT IN (SELECT " + order +
                    " FROM " + table + " WHERE account_id = ? ORDER BY " + order + " DESC LIMIT ?)")
            .bind(1, accountId)
            .bind(2, accountId)
            .bind(3, std::int64_t{kTokensPerAccount})
            .run();
    }
    return tokens;
}

std::optional<Sessions::Renewal> Sessions::renew(std::string_view refreshToken) {
    if (refreshToken.empty()) return std::nullopt;
    std::string digest = Secrets::tokenDigest(refreshToken);
    auto lock = db_.lock();
    // The old token goes and the new ones come in one transaction: a kill between them must
    // not leave the user with neither.
    Database::Transaction transaction(db_);
    Renewal renewal;
    {
        // Taking the token away is the test of it: when two instances renew one token at once,
        // the second's delete finds no row, so no token is renewed twice.
        auto take = db_.prepare(
            "DELETE FROM refresh_tokens WHERE token_hash = ? AND used = 0 AND expires_at > ? RETURNING account_id");
        take.bind(1, digest).bind(2, now_());
        if (!take.step()) return std::nullopt;
        renewal.accountId = take.integer(0);
        take.run();
    }
    renewal.tokens = issueLocked(renewal.accountId);
    transaction.commit();
    return renewal;
}

std::optional<std::int64_t> Sessions::accountOfAccessToken(std::string_view accessToken) {
    if (accessToken.empty()) return std::nullopt;
    auto lock = db_.lock();
    auto s = db_.prepare("SELECT account_id FROM access_tokens WHERE token_hash = ? AND expires_at > ?");
    s.bind(1, Secrets::tokenDigest(accessToken)).bind(2, now_());
    if (!s.step()) return std::nullopt;
    return s.integer(0);
}

std::optional<std::int64_t> Sessions::accountOfRefreshToken(std::string_view refreshToken) {
    if (refreshToken.empty()) return std::nullopt;
    auto lock = db_.lock();
    auto s = db_.prepare("SELECT account_id FROM refresh_tokens WHERE token_hash = ? AND used = 0 AND expires_at > ?");
    s.bind(1, Secrets::tokenDigest(refreshToken)).bind(2, now_());
    if (!s.step()) return std::nullopt;
    return s.integer(0);
}

}  // namespace server
