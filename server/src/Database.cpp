/*
 * Opens the server's SQLite file, prepares the connection, creates the tables that are absent and
 * hands out statements on that one connection. Neither prepare() nor Transaction takes the mutex,
 * so a caller holds lock() across its whole sequence. The last insert id and the change count
 * belong to the connection, so they must be read under the same lock as the write they describe.
 * Failures in the fixed SQL steps are thrown as runtime_error.
 */
#include "server/src/Database.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>

namespace server {

Database::Database(const std::filesystem::path& file) {
    // Password hashes and token digests: for the server's user alone, the WAL files too.
    const mode_t previous = ::umask(077);
    // FULLMUTEX makes single SQLite calls on the shared connection thread-safe; lock() is still
    // needed to keep several calls together.
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message. It is closed here
        // because the destructor does not run when a constructor throws.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        ::umask(previous);
        throw std::runtime_error("[Database] cannot open " + file.string() + ": " + message);
    }
    ::umask(previous);
    ::chmod(file.c_str(), S_IRUSR | S_IWUSR);
    // A lock held by another connection to the file is waited for up to five seconds before a
    // statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    // SQLite sets this per connection, and without it the ON DELETE CASCADE clauses of the schema
    // would have no effect.
    execFixed("PRAGMA foreign_keys = ON");
    // SQLite gives the WAL files the mode of the database file, so this follows the chmod.
    execFixed("PRAGMA journal_mode = WAL");
    execFixed("PRAGMA synchronous = FULL");  // an answered write survives a power cut
    createSchema();
}

Database::~Database() {
    // Statements must be gone by now: sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    if (db_) sqlite3_close(db_);
}

Statement Database::prepare(std::string_view sql) {
    return Statement(db_, sql);
}

// The caller keeps the mutex for as long as it keeps the returned object. The mutex is not
// recursive, so code holding it must not call anything that locks again.
std::unique_lock<std::mutex> Database::lock() {
    return std::unique_lock<std::mutex>(mutex_);
}

// IMMEDIATE takes the write lock at once, so a competing writer shows up here and not halfway
// through the request's writes.
Database::Transaction::Transaction(Database& db) : db_(db) { db_.execFixed("BEGIN IMMEDIATE"); }

Database::Transaction::~Transaction() {
    if (done_) return;
    char* error = nullptr;
    // Called directly and with its result ignored, because execFixed() throws and a destructor
    // must not.
    sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, &error);
    sqlite3_free(error);
}

void Database::Transaction::commit() {
    db_.execFixed("COMMIT");
    // Reached only when COMMIT succeeded; if it throws, the destructor still rolls back.
    done_ = true;
}

std::int64_t Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

// Counts the rows of the latest INSERT, UPDATE or DELETE, without those removed by a cascade.
int Database::changes() const {
    return sqlite3_changes(db_);
}

// Only for the fixed texts of this file: nothing from outside is ever part of them.
void Database::execFixed(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The text is copied before SQLite's buffer is freed.
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("[Database] schema step failed: " + message);
    }
}

// Runs at each start. IF NOT EXISTS leaves a present table exactly as it is, so a column added to
// this text does not reach an existing file.
void Database::createSchema() {
    execFixed(R"SQL(
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  company TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  postcode TEXT NOT NULL DEFAULT '',
  country TEXT NOT NULL DEFAULT '',
  city TEXT NOT NULL DEFAULT '',
  newsletter INTEGER NOT NULL DEFAULT 0,
  device_os TEXT NOT NULL DEFAULT '',
  device_model TEXT NOT NULL DEFAULT '',
  device_id TEXT NOT NULL DEFAULT '',
  dealer_name TEXT NOT NULL DEFAULT '',
  dealer_phone_number TEXT NOT NULL DEFAULT '',
  activated INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS activation_tokens (
  token_hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS access_tokens (
  token_hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS refresh_tokens (
  token_hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS machines (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  general TEXT NOT NULL DEFAULT 'false',
  webgl TEXT NOT NULL DEFAULT 'false',
  ios TEXT NOT NULL DEFAULT 'false',
  android TEXT NOT NULL DEFAULT 'false',
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS personal_information (
  account_id INTEGER PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
  b_address TEXT NOT NULL, b_postal TEXT NOT NULL, b_city TEXT NOT NULL, b_country TEXT NOT NULL, b_email TEXT NOT NULL,
  d_address TEXT NOT NULL, d_postal TEXT NOT NULL, d_city TEXT NOT NULL, d_country TEXT NOT NULL, d_email TEXT NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS basket_requests (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
  body TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
)SQL");
}

}  // namespace server
