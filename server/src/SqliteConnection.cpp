#include "server/src/SqliteConnection.h"

#include "server/src/SqliteStatement.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <stdexcept>
#include <string>

namespace server {

SqliteConnection::SqliteConnection(const std::filesystem::path& file) : file_(file) {
    // Password hashes and token digests: for the server's user alone, the WAL files too.
    const mode_t previous = ::umask(077);
    int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        ::umask(previous);
        throw std::runtime_error("[Database] cannot open " + file.string() + ": " + message);
    }
    ::umask(previous);
    ::chmod(file.c_str(), S_IRUSR | S_IWUSR);
    sqlite3_busy_timeout(db_, 5000);
    execute("PRAGMA foreign_keys = ON");
    execute("PRAGMA journal_mode = WAL");
    execute("PRAGMA synchronous = FULL");  // an answered write survives a power cut
}

SqliteConnection::~SqliteConnection() {
    if (db_) sqlite3_close(db_);
}

std::unique_ptr<StatementImpl> SqliteConnection::prepare(std::string_view sql) {
    return std::make_unique<SqliteStatement>(db_, sql);
}

void SqliteConnection::execute(const char* fixedSql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, fixedSql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("[Database] " + message);
    }
}

void SqliteConnection::begin() {
    execute("BEGIN IMMEDIATE");
}

// In WAL mode NORMAL skips the sync at commit; the next FULL commit or checkpoint syncs it too.
void SqliteConnection::beginRelaxed() {
    execute("PRAGMA synchronous = NORMAL");
    try {
        begin();
    } catch (...) {
        finishRelaxed();
        throw;
    }
}

void SqliteConnection::finishRelaxed() {
    execute("PRAGMA synchronous = FULL");
}

}  // namespace server
