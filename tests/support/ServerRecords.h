#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ServerProcess.h"

namespace testing_support {

// What the reference back end kept of the price requests, read from its data folder.
class ServerRecords {
public:
    // The bodies of the stored basket requests, oldest first ({} when the database cannot be read).
    static std::vector<std::string> basketRequests(const ServerProcess& server);
    // The price-request mails in the outbox, oldest first.
    static std::vector<std::filesystem::path> priceMails(const ServerProcess& server);
    // Every account's saved addresses, in the form's key order (bAddress ... dEmail).
    static std::vector<std::vector<std::string>> savedAddresses(const ServerProcess& server);
};

}  // namespace testing_support
