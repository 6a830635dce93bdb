/*
 * Puts one SQLite or PostgreSQL connection behind a mutex, with the migrations run before a
 * constructor returns. prepare and Transaction do not lock, so callers hold lock() around them;
 * reachable locks by itself and would deadlock under a lock already held.
 */
#include "server/src/Database.h"

#include "server/src/Migrations.h"
#include "server/src/PostgresConnection.h"
#include "server/src/SqliteConnection.h"

#include <utility>

namespace server {

Database::Database(const std::filesystem::path& file) : Database(std::make_unique<SqliteConnection>(file)) {}

Database::Database(std::unique_ptr<StoreConnection> connection) : connection_(std::move(connection)) {
    Migrations::run(*connection_);
}

Database::~Database() = default;

bool Database::isPostgresAddress(std::string_view address) {
    return address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Database> Database::open(const std::string& address, const std::filesystem::path& sqliteFile) {
    if (address.empty()) return std::make_unique<Database>(sqliteFile);
    return std::make_unique<Database>(std::make_unique<PostgresConnection>(address));
}

Statement Database::prepare(std::string_view sql) {
    return Statement(connection_->prepare(sql));
}

std::unique_lock<std::mutex> Database::lock() {
    return std::unique_lock<std::mutex>(mutex_);
}

bool Database::reachable() {
    auto held = lock();
    try {
        return prepare("SELECT 1").step();
    } catch (const std::exception&) {
        return false;
    }
}

Database::Transaction::Transaction(Database& db, Durability durability) : db_(db), durability_(durability) {
    if (durability_ == Durability::Relaxed) db_.connection_->beginRelaxed();
    else db_.connection_->begin();
}

// Nothing may escape a destructor, least of all while another exception unwinds. Two separate try
// blocks let finish() run even when the rollback throws.
Database::Transaction::~Transaction() {
    if (done_) return;
    try {
        db_.connection_->execute("ROLLBACK");
    } catch (const std::exception&) {
        // A dropped connection has rolled back by itself.
    }
    try {
        finish();
    } catch (const std::exception&) {
        // The same: a new connection starts at full durability.
    }
}

void Database::Transaction::commit() {
    db_.connection_->execute("COMMIT");
    // Set between the two calls on purpose: if COMMIT throws, the destructor still rolls back, and
    // if finish() throws, it does not try to undo committed work.
    done_ = true;
    finish();
}

void Database::Transaction::finish() {
    if (durability_ == Durability::Relaxed) db_.connection_->finishRelaxed();
}

}  // namespace server
