#pragma once

#include "server/src/Statement.h"
#include "server/src/StoreConnection.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace server {

// The server's store with its schema brought up to date (Migrations): a SQLite file by default,
// or a PostgreSQL database that several instances share. Request threads share one connection;
// every store takes lock() around its statements so that a check and its update stay together.
// What must hold across instances (a token used once, an address taken once) is decided by the
// statement itself (a conditional update or insert), never by a check before it.
class Database {
public:
    // The SQLite file.
    explicit Database(const std::filesystem::path& file);
    explicit Database(std::unique_ptr<StoreConnection> connection);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // "postgresql://..." (or "postgres://...") opens that PostgreSQL database; an empty address
    // the SQLite file `sqliteFile`. Throws with a message for the operator when it cannot.
    static std::unique_ptr<Database> open(const std::string& address, const std::filesystem::path& sqliteFile);
    static bool isPostgresAddress(std::string_view address);

    Statement prepare(std::string_view sql);
    std::unique_lock<std::mutex> lock();
    StoreConnection::Dialect dialect() const { return connection_->dialect(); }
    std::string describe() const { return connection_->describe(); }
    // True when the store answers a trivial query now (takes lock() itself).
    bool reachable();

    // The writes of one request as one unit: begun on construction (under lock()), rolled back
    // unless commit() was reached, so a failure or a kill leaves none of them behind.
    class Transaction {
    public:
        // Relaxed: see StoreConnection::beginRelaxed (only for writes that a repeat restores).
        enum class Durability { Full, Relaxed };
        explicit Transaction(Database& db, Durability durability = Durability::Full);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        void finish();

        Database& db_;
        Durability durability_;
        bool done_ = false;
    };

private:
    std::unique_ptr<StoreConnection> connection_;
    std::mutex mutex_;
};

}  // namespace server
