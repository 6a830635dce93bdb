#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct sqlite3;
struct pg_conn;

namespace testing_support {

class ServerProcess;

// The reference back end's store read beside the running server: its SQLite file, or its
// PostgreSQL database when the suite runs on the test cluster (PV_TEST_POSTGRES names the file
// that holds the cluster's address; tests/postgres/cluster.sh writes it).
class ServerDatabase {
public:
    // The cluster's address; empty when the suite runs on SQLite.
    static std::string clusterAddress();
    // A new, empty database on the cluster; its address for --database.
    static std::string createDatabase();

    explicit ServerDatabase(const ServerProcess& server);
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    bool postgres() const { return pg_ != nullptr; }
    const std::string& error() const { return error_; }
    // The first column of every row; "?" marks the text parameters. A failed statement gives
    // {"error: ..."}.
    std::vector<std::string> column(const std::string& sql, const std::vector<std::string>& params = {});

private:
    sqlite3* sqlite_ = nullptr;
    pg_conn* pg_ = nullptr;
    std::string error_;
};

}  // namespace testing_support
