/*
 * Carries bind, step and column calls to one compiled SQLite statement and turns SQLite's error
 * codes into exceptions through `check`. Binds come before the first step, and columns are read
 * while a step has a row ready.
 */
#include "server/src/SqliteStatement.h"

#include <sqlite3.h>

#include <stdexcept>

namespace server {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
    // When this fails SQLite leaves `stmt_` null, so the throw from a constructor, after which no
    // destructor runs, leaks nothing.
    int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
    check(rc, "prepare");
}

SqliteStatement::~SqliteStatement() {
    if (stmt_) sqlite3_finalize(stmt_);
}

void SqliteStatement::bindText(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may end right after the
    // bind.
    check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT), "bind");
}

void SqliteStatement::bindInteger(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value), "bind");
}

bool SqliteStatement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    check(rc, "step");
    return false;
}

std::string SqliteStatement::text(int column) const {
    const unsigned char* p = sqlite3_column_text(stmt_, column);
    // An SQL NULL reads as an empty string.
    if (!p) return {};
    // The length is asked for after the text, so it counts the UTF-8 bytes just returned, and zero
    // bytes inside the text are kept.
    return std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

void SqliteStatement::check(int rc, const char* what) const {
    if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return;
    throw std::runtime_error(std::string("[Database] ") + what + " failed: " + sqlite3_errmsg(db_));
}

}  // namespace server
