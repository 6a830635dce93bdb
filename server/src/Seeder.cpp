/*
 * Creates or refreshes the demo accounts and can be run again on the same data folder. The
 * passwords recorded by an earlier run are read from seed.json and kept while they still work.
 * Machines and addresses are added only where the demo account has none, and the file is rewritten
 * at the end with the passwords that now apply.
 */
#include "server/src/Seeder.h"

#include "server/src/Secrets.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace server {
namespace {

// Gives an empty string for a non-object, an absent key or a value that is not a string, so a
// damaged file reads as "no known password" instead of throwing.
std::string member(const nlohmann::json& j, const char* key) {
    if (j.is_object() && j.contains(key) && j[key].is_string()) return j[key].get<std::string>();
    return {};
}

// Writes a sibling file and renames it over the target, so a reader finds either the old file or
// the whole new one. The folder must exist already.
void writeOwnerOnly(const std::filesystem::path& path, const std::string& text) {
    auto temp = path;
    temp += ".tmp";
    // The mode given here applies only when the file is created. The fchmod covers a temporary
    // file left by an earlier run, before any password is written to it.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("[Seeder] cannot write " + temp.string());
    ::fchmod(fd, 0600);
    // A short write counts as a failure; the rename is then not reached and the previous file
    // stays as it was.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!ok) throw std::runtime_error("[Seeder] cannot write " + temp.string());
    std::filesystem::rename(temp, path);
}

}  // namespace

Seeder::Seeder(Accounts& accounts, Machines& machines, PersonalInformation& addresses,
               std::filesystem::path dataFolder)
    : accounts_(accounts), machines_(machines), addresses_(addresses), file_(dataFolder / "seed.json") {}

Seeder::Result Seeder::seed() {
    nlohmann::json known;
    {
        std::ifstream in(file_);
        // With exceptions off, bad JSON gives a discarded value, which is not an object and so
        // holds no passwords for member().
        if (in) known = nlohmann::json::parse(in, nullptr, false);
    }
    Result result;
    result.file = file_;
    result.demo = seedAccount(kDemoEmail, member(known, "password"), "Demo Customer");
    // value() throws on anything but an object, hence the test. Otherwise known itself is passed
    // on, and member() finds nothing in it.
    result.empty = seedAccount(kEmptyEmail, member(known.is_object() ? known.value("empty", nlohmann::json()) : known,
                                                   "password"),
                               "Customer Without Machines");

    // seedAccount has just found or created this account, so the lookup is expected to succeed.
    auto demo = accounts_.findByEmail(kDemoEmail);
    accounts_.setDealer(demo->id, "PartsView Demo Dealer", "31201234567");
    // Tests for any machine at all, not for these three, so a second run adds no duplicates.
    if (machines_.countOfAccount(demo->id) == 0) {
        Machine crate;
        crate.name = "Cratewise";
        crate.general = "/bundles/demo/General_cratewise.glb";
        crate.ios = "/bundles/demo/iOS_cratewise.glb";
        crate.android = crate.general;
        machines_.add(demo->id, crate);

        // The copy keeps the bundle paths, so both machines show the same models under different
        // names.
        Machine workshop = crate;
        workshop.name = "Cratewise Workshop";
        machines_.add(demo->id, workshop);

        Machine prototype;
        prototype.name = "Cratewise Prototype";  // no bundle for any platform yet
        machines_.add(demo->id, prototype);
    }
    // Addresses the user changed through the app are kept.
    if (!addresses_.load(demo->id)) {
        // The values go by position: four billing fields and their e-mail, then four delivery
        // fields and theirs.
        addresses_.save(demo->id, {kDemoBilling[0], kDemoBilling[1], kDemoBilling[2], kDemoBilling[3], kDemoEmail,
                                   kDemoDelivery[0], kDemoDelivery[1], kDemoDelivery[2], kDemoDelivery[3],
                                   kDemoDeliveryEmail});
    }

    nlohmann::json out = {{"email", result.demo.email},
                          {"password", result.demo.password},
                          {"empty", {{"email", result.empty.email}, {"password", result.empty.password}}}};
    // If a run stops before this point, a new password may be set but not recorded. The next run
    // then finds that the recorded one fails and sets another.
    writeOwnerOnly(file_, out.dump(2) + "\n");
    return result;
}

// Ends in one of three ways: the known password still works and is kept, the account exists but
// gets a new password, or the account is created. The returned pair is the one that signs in
// afterwards.
Seeder::Credentials Seeder::seedAccount(const std::string& email, const std::string& knownPassword,
                                        const std::string& name) {
    auto account = accounts_.findByEmail(email);
    // The empty test comes before the costly hash check, which is skipped when no password is on
    // record.
    if (account && !knownPassword.empty() && accounts_.passwordMatches(account->id, knownPassword)) {
        return {email, knownPassword};
    }
    std::string password = Secrets::randomPassword();
    if (account) {
        accounts_.setPassword(account->id, password);
        return {email, password};
    }
    Registration r;
    r.email = email;
    r.name = name;
    r.password = password;
    r.company = "PartsView Demo";
    accounts_.create(r, true);
    return {email, password};
}

}  // namespace server
