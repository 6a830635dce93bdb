#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "server/src/Clock.h"

namespace server {

// The command line of partsview-server (see server/README.md).
struct ServerOptions {
    int port = 8443;
    std::filesystem::path dataFolder = "partsview-server-data";
    std::filesystem::path bundlesFolder;  // empty: "bundles" inside the data folder
    // Empty: the SQLite file in the data folder; "postgresql://...": that shared database.
    std::string database;
    std::string listen = "127.0.0.1";
    std::string origin;  // activation links start with it; empty: this instance's own address
    std::string smtp;  // empty: mails stay in the outbox folder and the queue
    std::string smtpFrom = "no-reply@partsview.test";
    std::string smtpCa;
    std::chrono::seconds smtpRetry{10};  // the first wait after a failed delivery, doubling  // the address the HTTPS port is bound to
    bool seed = false;
    bool listOutbox = false;  // --outbox: list the data folder's mails and exit
    bool help = false;
    std::chrono::seconds accessLifetime = std::chrono::hours(24);
    std::chrono::seconds refreshLifetime = std::chrono::hours(24 * 30);
    std::chrono::seconds activationLifetime = std::chrono::hours(48);
    std::string serviceDesk = "service-desk@partsview.test";
    Clock clock = systemClock();  // token expiry

    // Empty with `error` set when the command line cannot be read.
    static std::optional<ServerOptions> parse(int argc, char** argv, std::string& error);
    static std::string usage();
};

}  // namespace server
