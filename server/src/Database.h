#pragma once

#include "server/src/Statement.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string_view>

struct sqlite3;

namespace server {

// The server's SQLite file with its schema. Request threads share one connection; every
// store takes lock() around its statements so that a check and its update stay together.
class Database {
public:
    explicit Database(const std::filesystem::path& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Statement prepare(std::string_view sql);
    std::unique_lock<std::mutex> lock();

    // The writes of one request as one unit: begun on construction (under lock()), rolled back
    // unless commit() was reached, so a failure or a kill leaves none of them behind.
    class Transaction {
    public:
        explicit Transaction(Database& db);
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit();

    private:
        Database& db_;
        bool done_ = false;
    };
    std::int64_t lastInsertId() const;
    int changes() const;

private:
    void execFixed(const char* sql);
    void createSchema();

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

}  // namespace server
