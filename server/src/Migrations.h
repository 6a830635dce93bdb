#pragma once

#include "server/src/StoreConnection.h"

#include <vector>

namespace server {

// The schema's history, one step per version, each with its text for SQLite and for
// PostgreSQL. At start every step the store has not had runs once, in its own transaction with
// its version recorded in `schema_migrations`; instances that start together on one PostgreSQL
// database take turns (an advisory lock). A store already past the newest step this server knows
// is refused: an older server must not write into a newer schema.
class Migrations {
public:
    struct Step {
        int version;
        const char* sqlite;
        const char* postgres;
    };

    static const std::vector<Step>& steps();
    static int latest();
    // Throws std::runtime_error naming both versions when the store is newer than this server.
    static void run(StoreConnection& connection);
};

}  // namespace server
