/*
 * Saves a basket request as a row under its account, with the body text unchanged and the current
 * time, and returns the new row's id.
 */
#include "server/src/BasketRequests.h"

#include <ctime>

namespace server {

BasketRequests::BasketRequests(Database& db) : db_(db) {}

std::int64_t BasketRequests::store(std::int64_t accountId, const std::string& body) {
    auto lock = db_.lock();
    return db_.prepare("INSERT INTO basket_requests (account_id, body, created_at) VALUES (?, ?, ?) RETURNING id")
        .bind(1, accountId)
        .bind(2, body)
        .bind(3, static_cast<std::int64_t>(std::time(nullptr)))
        .insertedId();
}

}  // namespace server
