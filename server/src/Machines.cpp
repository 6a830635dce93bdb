/*
 * Stores the machines of accounts in the `machines` table and reads them back by account. Each
 * method takes the database lock before preparing its statement and holds it until the result has
 * been read. Values are bound as parameters, so names and bundle fields do not become part of the
 * SQL.
 */
#include "server/src/Machines.h"

#include <ctime>

namespace server {

Machines::Machines(Database& db) : db_(db) {}

std::int64_t Machines::add(std::int64_t accountId, const Machine& m) {
    // One reading of the clock serves both columns, so a new row has equal creation and update
    // times. The id and times in `m` are not used.
    auto stamp = static_cast<std::int64_t>(std::time(nullptr));
    auto lock = db_.lock();
    return db_.prepare(
           "INSERT INTO machines (account_id, name, general, webgl, ios, android, created_at, updated_at) "
           "VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id")
        .bind(1, accountId)
        .bind(2, m.name)
        .bind(3, m.general)
        .bind(4, m.webgl)
        .bind(5, m.ios)
        .bind(6, m.android)
        .bind(7, stamp)
        .bind(8, stamp)
        .insertedId();
}

std::vector<Machine> Machines::ofAccount(std::int64_t accountId) {
    auto lock = db_.lock();
    // The column order here must match the indices read in the loop below.
    auto s = db_.prepare(
        "SELECT id, name, general, webgl, ios, android, created_at, updated_at FROM machines WHERE account_id = ? "
        "ORDER BY id");
    s.bind(1, accountId);
    std::vector<Machine> out;
    while (s.step()) {
        Machine m;
        m.id = s.integer(0);
        m.name = s.text(1);
        m.general = s.text(2);
        m.webgl = s.text(3);
        m.ios = s.text(4);
        m.android = s.text(5);
        m.createdAt = s.integer(6);
        m.updatedAt = s.integer(7);
        out.push_back(std::move(m));
    }
    return out;
}

std::size_t Machines::countOfAccount(std::int64_t accountId) {
    auto lock = db_.lock();
    auto s = db_.prepare("SELECT COUNT(*) FROM machines WHERE account_id = ?");
    s.bind(1, accountId);
    // COUNT(*) without grouping yields one row even when nothing matches, so an account without
    // machines gives 0.
    s.step();
    return static_cast<std::size_t>(s.integer(0));
}

}  // namespace server
