#pragma once

#include "server/src/Accounts.h"
#include "server/src/Machines.h"

#include <filesystem>
#include <string>

namespace server {

// The demo accounts of --seed: an activated account with three machines (two with bundles in
// "/bundles/demo/", one without any bundle) and an activated account without machines. Their
// passwords are random per data folder and kept in DATA/seed.json (owner-only):
// {"email": ..., "password": ..., "empty": {"email": ..., "password": ...}}.
class Seeder {
public:
    struct Credentials {
        std::string email;
        std::string password;
    };
    struct Result {
        Credentials demo;
        Credentials empty;
        std::filesystem::path file;
    };

    static constexpr const char* kDemoEmail = "demo@partsview.test";
    static constexpr const char* kEmptyEmail = "empty@partsview.test";

    Seeder(Accounts& accounts, Machines& machines, std::filesystem::path dataFolder);

    Result seed();

private:
    Credentials seedAccount(const std::string& email, const std::string& knownPassword, const std::string& name);

    Accounts& accounts_;
    Machines& machines_;
    std::filesystem::path file_;
};

}  // namespace server
