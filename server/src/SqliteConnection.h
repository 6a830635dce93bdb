/*
 * Ties one SQLite handle to the lifetime of an object and offers it through the store interface,
 * so callers prepare statements and run transactions without seeing SQLite's own types.
 */
#pragma once

#include "server/src/StoreConnection.h"

#include <filesystem>

struct sqlite3;

namespace server {

// The embedded default: one SQLite file (WAL, synchronous writes, foreign keys on).
class SqliteConnection : public StoreConnection {
public:
    explicit SqliteConnection(const std::filesystem::path& file);
    ~SqliteConnection() override;
    // A copy would close the same handle a second time.
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    Dialect dialect() const override { return Dialect::Sqlite; }
    std::unique_ptr<StatementImpl> prepare(std::string_view sql) override;
    void execute(const char* fixedSql) override;
    void begin() override;
    void beginRelaxed() override;
    void finishRelaxed() override;
    std::string describe() const override { return file_.string(); }

private:
    std::filesystem::path file_;
    // Owned: opened by the constructor, closed by the destructor. Statements made by `prepare`
    // borrow it and must be gone before this object is.
    sqlite3* db_ = nullptr;
};

}  // namespace server
