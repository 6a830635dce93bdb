#pragma once

#include "tests/support/TestEngine.h"

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testing_support {

// partsview-server run as a child process on a free port, with its own data and bundles folders.
// Bundles named as the demo machine's are put in place first (a minimal valid .glb).
class ServerProcess {
public:
    // `dataFolder` empty: a fresh one inside the process's temp folder.
    // On the PostgreSQL test cluster (PV_TEST_POSTGRES) each data folder gets a database of its
    // own, made at its first start and used again when a server starts on that folder again.
    explicit ServerProcess(std::vector<std::string> extraArgs = {"--seed"}, std::filesystem::path dataFolder = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Stops the child (SIGTERM) and returns its exit status; later calls return the same.
    int stop();

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
    const std::filesystem::path& data() const { return data_; }
    const std::filesystem::path& bundles() const { return bundles_; }
    std::filesystem::path caFile() const { return data_ / "ca.pem"; }
    // The --database the server runs on; empty for the SQLite file in its data folder.
    const std::string& databaseAddress() const { return database_; }
    std::string stderrText() const;
    const std::string& startLine() const { return startLine_; }

    // A client that trusts DATA/ca.pem alone and checks the host name.
    std::unique_ptr<httplib::SSLClient> client(const std::string& host = "127.0.0.1") const;

    // The seed account's (or the empty account's) sign-in from DATA/seed.json.
    std::string seedEmail(bool empty = false) const;
    std::string seedPassword(bool empty = false) const;

    static std::string minimalGlb();

private:
    TempFolder folder_;
    std::filesystem::path data_;
    std::filesystem::path bundles_;
    std::string database_;
    pid_t pid_ = -1;
    int port_ = 0;
    int status_ = -1;
    std::string startLine_;
};

}  // namespace testing_support
