/*
 * Declares the SQLite form of a prepared statement, which owns its compiled statement and borrows
 * the connection it runs on.
 */
#pragma once

#include "server/src/StatementImpl.h"

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class SqliteStatement : public StatementImpl {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement() override;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void bindText(int index, std::string_view text) override;
    void bindInteger(int index, std::int64_t value) override;
    bool step() override;
    std::string text(int column) const override;
    std::int64_t integer(int column) const override;

private:
    void check(int rc, const char* what) const;

    // Borrowed, for preparing and for error messages; the connection must outlive the statement.
    sqlite3* db_;
    // Owned, and finalized in the destructor; a copy would finalize it twice, hence no copying.
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace server
