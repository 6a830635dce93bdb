/*
 * Creates, signs in, activates and updates accounts in the shared store. The methods that query
 * take the database lock themselves, while those ending in Locked expect the caller to hold it,
 * because the mutex is not recursive. Passwords are hashed and verified outside the lock, so a
 * sign-in copies the stored hash, releases the lock and then checks it. An address passes through
 * normaliseEmail before it is stored or looked up, so both sides compare equal. registerAccount
 * leaves an inactive account with a token, which activate later trades for an active one.
 */
#include "server/src/Accounts.h"

#include "server/src/Secrets.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <functional>
#include <utility>

namespace server {
namespace {

std::int64_t now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// The order matters, since readAccount takes these columns by position. signIn repeats the same
// six and reads password_hash as column 6, so a column added here must be added there too and
// moves that index. The trailing blank separates the clause that findWhere appends.
constexpr const char* kAccountColumns = "SELECT id, email, name, dealer_name, dealer_phone_number, activated FROM accounts ";

Account readAccount(const Statement& s) {
    Account a;
    a.id = s.integer(0);
    a.email = s.text(1);
    a.name = s.text(2);
    a.dealerName = s.text(3);
    a.dealerPhoneNumber = s.text(4);
    a.activated = s.integer(5) != 0;
    return a;
}

}  // namespace

Accounts::Accounts(Database& db, PasswordVerifier verifier)
    : db_(db),
      verify_(verifier ? std::move(verifier) : PasswordVerifier(&Secrets::passwordMatches)),
      // Made with the same parameters as every account's hash, so verifying it costs the same.
      absentAccountHash_(Secrets::passwordHash(Secrets::randomToken())) {}

std::string Accounts::normaliseEmail(std::string_view email) {
    auto begin = email.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return {};
    auto end = email.find_last_not_of(" \t\r\n");
    std::string out(email.substr(begin, end - begin + 1));
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

Accounts::SignInResult Accounts::signIn(std::string_view email, std::string_view password) {
    std::string hash;
    std::optional<Account> account;
    {
        auto lock = db_.lock();
        auto s = db_.prepare(
            "SELECT id, email, name, dealer_name, dealer_phone_number, activated, password_hash FROM accounts "
            "WHERE email = ?");
        s.bind(1, normaliseEmail(email));
        if (s.step()) {
            account = readAccount(s);
            hash = s.text(6);
        }
    }
    SignInResult result;
    // Hashing runs outside the lock: it takes tens of milliseconds and much memory.
    const bool matches = verify_(account ? hash : absentAccountHash_, password);
    // An unknown address and a wrong password leave by the same path, with the default
    // WrongCredentials and no account. NotActivated is therefore told only to someone who gave the
    // right password.
    if (!account || !matches) return result;
    result.outcome = account->activated ? SignInOutcome::Success : SignInOutcome::NotActivated;
    result.account = account;
    return result;
}

std::optional<std::int64_t> Accounts::create(const Registration& r, bool activated) {
    std::string hash = Secrets::passwordHash(r.password);
    auto lock = db_.lock();
    return insertLocked(r, hash, activated);
}

std::optional<std::int64_t> Accounts::insertLocked(const Registration& r, const std::string& hash, bool activated) {
    // The insert itself decides whether the address is free: two instances registering the
    // same address at once cannot both pass a check made before it.
    auto s = db_.prepare(
        "INSERT INTO accounts (email, password_hash, name, company, phone, address, postcode, country, city, "
        "newsletter, device_os, device_model, device_id, activated, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (email) DO NOTHING RETURNING id");
    s.bind(1, normaliseEmail(r.email)).bind(2, hash).bind(3, r.name).bind(4, r.company).bind(5, r.phone);
    s.bind(6, r.address).bind(7, r.postcode).bind(8, r.country).bind(9, r.city);
    s.bind(10, std::int64_t{r.newsletter ? 1 : 0}).bind(11, r.deviceOs).bind(12, r.deviceModel).bind(13, r.deviceId);
    s.bind(14, std::int64_t{activated ? 1 : 0}).bind(15, now());
    // On a taken address DO NOTHING inserts nothing, so RETURNING yields no row and the first step
    // fails.
    if (!s.step()) return std::nullopt;
    const std::int64_t id = s.integer(0);
    s.run();
    return id;
}

// The plain token exists only in the return value, so it cannot be read back from the table later.
// With now() at 1000 and a lifetime of 3600 s, expires_at is 4600; activate asks for expires_at >
// now, so the token works through 4599.
std::string Accounts::issueActivationLocked(std::int64_t accountId, std::chrono::seconds lifetime) {
    std::string token = Secrets::randomToken();
    auto s = db_.prepare("INSERT INTO activation_tokens (token_hash, account_id, expires_at) VALUES (?, ?, ?)");
    s.bind(1, Secrets::tokenDigest(token)).bind(2, accountId).bind(3, now() + lifetime.count());
    s.run();
    return token;
}

std::string Accounts::issueActivation(std::int64_t accountId, std::chrono::seconds lifetime) {
    auto lock = db_.lock();
    return issueActivationLocked(accountId, lifetime);
}

std::optional<std::int64_t> Accounts::registerAccount(const Registration& r, std::chrono::seconds lifetime,
                                                      const std::function<void(std::int64_t, const std::string&)>& deliver) {
    std::string hash = Secrets::passwordHash(r.password);
    auto lock = db_.lock();
    Database::Transaction transaction(db_);
    auto id = insertLocked(r, hash, false);
    // Returning here, or an exception from deliver, destroys the transaction uncommitted and rolls
    // it back. It is declared after the lock, so the rollback finishes before the lock is
    // released. deliver runs with the lock held: it must not call a method here that locks, and a
    // slow one holds up other users of the store.
    if (!id) return std::nullopt;
    deliver(*id, issueActivationLocked(*id, lifetime));  // throws when the mail cannot be written: nothing stays
    transaction.commit();
    return id;
}

std::optional<Account> Accounts::activate(std::string_view token) {
    std::string digest = Secrets::tokenDigest(token);
    std::int64_t accountId = 0;
    {
        auto lock = db_.lock();
        // One transaction: a kill between the two updates must not leave a used-up link on an
        // account that is still inactive (it could never be activated then).
        Database::Transaction transaction(db_);
        {
            // Using the link up is the test of it: of two instances only one sees the row.
            auto use = db_.prepare(
                "UPDATE activation_tokens SET used = 1 WHERE token_hash = ? AND used = 0 AND expires_at > ? "
                "RETURNING account_id");
            use.bind(1, digest).bind(2, now());
            if (!use.step()) return std::nullopt;
            accountId = use.integer(0);
            use.run();
        }
        db_.prepare("UPDATE accounts SET activated = 1 WHERE id = ?").bind(1, accountId).run();
        transaction.commit();
    }
    // find takes the lock itself, so this call has to stay outside the block above.
    return find(accountId);
}

// `sql` is only the clause after the column list; values reach it through `bind`, which runs under
// the lock and must not take it again.
std::optional<Account> Accounts::findWhere(const char* sql, const std::function<void(Statement&)>& bind) {
    auto lock = db_.lock();
    auto s = db_.prepare(std::string(kAccountColumns) + sql);
    bind(s);
    if (!s.step()) return std::nullopt;
    return readAccount(s);
}

std::optional<Account> Accounts::find(std::int64_t id) {
    return findWhere("WHERE id = ?", [&](Statement& s) { s.bind(1, id); });
}

std::optional<Account> Accounts::findByEmail(std::string_view email) {
    std::string normalised = normaliseEmail(email);
    return findWhere("WHERE email = ?", [&](Statement& s) { s.bind(1, normalised); });
}

bool Accounts::passwordMatches(std::int64_t id, std::string_view password) {
    std::string hash;
    {
        auto lock = db_.lock();
        auto s = db_.prepare("SELECT password_hash FROM accounts WHERE id = ?");
        s.bind(1, id);
        if (!s.step()) return false;
        hash = s.text(0);
    }
    return verify_(hash, password);
}

void Accounts::setPassword(std::int64_t id, std::string_view password) {
    std::string hash = Secrets::passwordHash(password);
    auto lock = db_.lock();
    db_.prepare("UPDATE accounts SET password_hash = ? WHERE id = ?").bind(1, hash).bind(2, id).run();
}

void Accounts::setDealer(std::int64_t id, std::string_view name, std::string_view phoneNumber) {
    auto lock = db_.lock();
    db_.prepare("UPDATE accounts SET dealer_name = ?, dealer_phone_number = ? WHERE id = ?")
        .bind(1, name)
        .bind(2, phoneNumber)
        .bind(3, id)
        .run();
}

}  // namespace server
