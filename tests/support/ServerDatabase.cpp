/*
 * Lets tests query the server's store with the same call whether it is a PostgreSQL database or an
 * SQLite file. The constructor chooses by the server's database address, and column() then follows
 * whichever handle was opened. Apart from that, the static functions read a cluster's address from
 * the environment and make a new, randomly named database there.
 */
#include "tests/support/ServerDatabase.h"

#include "tests/support/ServerProcess.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace testing_support {

std::string ServerDatabase::clusterAddress() {
    const char* file = std::getenv("PV_TEST_POSTGRES");
    // An unset variable gives an empty address, but one that names a missing or empty file throws,
    // so a broken set-up is not mistaken for an absent one.
    if (!file || !*file) return {};
    std::ifstream in(file);
    std::string url;
    std::getline(in, url);
    if (url.empty()) throw std::runtime_error(std::string("PV_TEST_POSTGRES: no cluster address in ") + file);
    return url;
}

std::string ServerDatabase::createDatabase() {
    const std::string cluster = clusterAddress();
    PGconn* conn = PQconnectdb(cluster.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        // Copied first: the text belongs to the connection, which must be finished even when it
        // failed.
        std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("cannot reach the test cluster " + cluster + ": " + message);
    }
    std::random_device random;
    const std::string name = "pv_" + std::to_string(random()) + std::to_string(random());
    // The name is made here of digits alone: nothing from outside goes into the statement.
    PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    const bool made = PQresultStatus(r) == PGRES_COMMAND_OK;
    std::string message = PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(conn);
    if (!made) throw std::runtime_error("cannot make a test database: " + message);
    // Swaps the part behind the last slash: ".../postgres" becomes ".../pv_12".
    return cluster.substr(0, cluster.rfind('/') + 1) + name;
}

ServerDatabase::ServerDatabase(const ServerProcess& server) {
    if (!server.databaseAddress().empty()) {
        pg_ = PQconnectdb(server.databaseAddress().c_str());
        // A failure does not throw but is kept in error_; the handle stays set for the destructor
        // to free.
        if (PQstatus(pg_) != CONNECTION_OK) error_ = PQerrorMessage(pg_);
        return;
    }
    const auto file = server.data() / "partsview.sqlite";
    // Opened read-only, so a missing file is an error and is not created.
    if (sqlite3_open_v2(file.c_str(), &sqlite_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) error_ = sqlite3_errmsg(sqlite_);
}

ServerDatabase::~ServerDatabase() {
    if (pg_) PQfinish(pg_);
    if (sqlite_) sqlite3_close(sqlite_);
}

std::vector<std::string> ServerDatabase::column(const std::string& sql, const std::vector<std::string>& params) {
    std::vector<std::string> out;
    if (pg_) {
        std::string numbered;
        int n = 0;
        // "a = ? AND b = ?" becomes "a = $1 AND b = $2". Every question mark is counted, even one
        // inside a quoted literal.
        for (char c : sql) numbered += c == '?' ? "$" + std::to_string(++n) : std::string(1, c);
        std::vector<const char*> values;
        for (const auto& p : params) values.push_back(p.c_str());
        PGresult* r = PQexecParams(pg_, numbered.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                                   nullptr, 0);
        if (PQresultStatus(r) != PGRES_TUPLES_OK && PQresultStatus(r) != PGRES_COMMAND_OK) {
            // A failed statement comes back as a single "error: ..." entry, not as an exception.
            out.push_back("error: " + std::string(PQresultErrorMessage(r)));
        } else {
            // Only the first column is read; NULL arrives as "", as in the SQLite branch.
            for (int row = 0; row < PQntuples(r); ++row) out.emplace_back(PQgetvalue(r, row, 0));
        }
        PQclear(r);
        return out;
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(sqlite_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) return {"error: " + std::string(sqlite3_errmsg(sqlite_))};
    // SQLite numbers its parameters from 1.
    for (std::size_t i = 0; i < params.size(); ++i)
        sqlite3_bind_text(s, static_cast<int>(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(s) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(s, 0);
        out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    sqlite3_finalize(s);
    return out;
}

}  // namespace testing_support
