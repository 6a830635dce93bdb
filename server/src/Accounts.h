#pragma once

#include "server/src/Account.h"
#include "server/src/Database.h"
#include "server/src/Registration.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// Accounts, their argon2id password hashes and their one-time activation tokens.
class Accounts {
public:
    enum class SignInOutcome { Success, WrongCredentials, NotActivated };
    struct SignInResult {
        SignInOutcome outcome = SignInOutcome::WrongCredentials;
        std::optional<Account> account;
    };

    // Checks a password against a stored hash; Secrets::passwordMatches unless a test counts calls.
    using PasswordVerifier = std::function<bool(const std::string& hash, std::string_view password)>;

    explicit Accounts(Database& db, PasswordVerifier verifier = {});

    // E-mail addresses are compared without letter case and surrounding blanks.
    static std::string normaliseEmail(std::string_view email);

    // The password is checked once per attempt, against a fixed hash of no one's password when the
    // address has no account, so a wrong password takes as long for an unknown address as for a
    // known one and the timing does not tell which addresses have accounts.
    SignInResult signIn(std::string_view email, std::string_view password);

    // Empty when the address is already taken.
    std::optional<std::int64_t> create(const Registration& registration, bool activated);
    // A new single-use activation token for the account (only its digest is kept).
    std::string issueActivation(std::int64_t accountId, std::chrono::seconds lifetime);
    // A new, not yet activated account with its activation token, handed to `deliver` (which
    // sends the mail) before anything is committed: the account, its token and its mail are
    // there together or not at all. Empty when the address is already taken.
    std::optional<std::int64_t> registerAccount(const Registration& registration, std::chrono::seconds lifetime,
                                                const std::function<void(std::int64_t id, const std::string& token)>& deliver);
    // Activates the account of an unused, unexpired token and uses the token up.
    std::optional<Account> activate(std::string_view token);

    std::optional<Account> find(std::int64_t id);
    std::optional<Account> findByEmail(std::string_view email);
    bool passwordMatches(std::int64_t id, std::string_view password);
    void setPassword(std::int64_t id, std::string_view password);
    void setDealer(std::int64_t id, std::string_view name, std::string_view phoneNumber);

private:
    std::optional<std::int64_t> insertLocked(const Registration& registration, const std::string& hash, bool activated);
    std::string issueActivationLocked(std::int64_t accountId, std::chrono::seconds lifetime);
    std::optional<Account> findWhere(const char* sql, const std::function<void(Statement&)>& bind);

    Database& db_;
    PasswordVerifier verify_;
    std::string absentAccountHash_;
};

}  // namespace server
