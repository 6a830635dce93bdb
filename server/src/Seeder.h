#pragma once

#include "server/src/Accounts.h"
#include "server/src/Machines.h"
#include "server/src/PersonalInformation.h"

#include <filesystem>
#include <string>

namespace server {

// The demo accounts of --seed: an activated account with three machines (two with bundles in
// "/bundles/demo/", one without any bundle) and saved billing and delivery addresses, and an
// activated account without machines. Their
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
    // The demo account's saved addresses: address, postal code, city, country (and e-mail).
    static constexpr const char* kDemoBilling[4] = {"Industrieweg 12", "1234 AB", "Amsterdam", "Netherlands"};
    static constexpr const char* kDemoDelivery[4] = {"Werkplaatsstraat 3", "3511 CD", "Utrecht", "Netherlands"};
    static constexpr const char* kDemoDeliveryEmail = "workshop@partsview.test";

    Seeder(Accounts& accounts, Machines& machines, PersonalInformation& addresses, std::filesystem::path dataFolder);

    Result seed();

private:
    Credentials seedAccount(const std::string& email, const std::string& knownPassword, const std::string& name);

    Accounts& accounts_;
    Machines& machines_;
    PersonalInformation& addresses_;
    std::filesystem::path file_;
};

}  // namespace server
