#pragma once

#include "server/src/StatementImpl.h"

#include <memory>
#include <string>
#include <string_view>

namespace server {

// One connection to the store: SQLite (a file in the data folder, the default) or PostgreSQL
// (a database server that several instances share).
class StoreConnection {
public:
    enum class Dialect { Sqlite, Postgres };

    virtual ~StoreConnection() = default;
    virtual Dialect dialect() const = 0;
    virtual std::unique_ptr<StatementImpl> prepare(std::string_view sql) = 0;
    // Only for fixed texts of this program (schema steps, transaction control), never input;
    // may hold several statements.
    virtual void execute(const char* fixedSql) = 0;
    // Begins a transaction that writes: it holds the store's write lock from the start on SQLite,
    // so that no two writers deadlock on a later upgrade.
    virtual void begin() = 0;
    // The same, for a transaction whose loss in a power cut costs only a repeat (a new sign-in's
    // tokens: the app signs in again): it is not flushed to disk before the answer, so it does not
    // wait for the disk. A process kill still loses nothing committed. finishRelaxed() after its
    // COMMIT or ROLLBACK puts the connection back to full durability.
    virtual void beginRelaxed() = 0;
    virtual void finishRelaxed() = 0;
    // For messages: the file or the server (host, port, database; never the password).
    virtual std::string describe() const = 0;
};

}  // namespace server
