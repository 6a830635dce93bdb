/*
 * Tests sign-in, token renewal, token expiry and the durability of sign-in writes. The fixture's
 * tests go over HTTP to one shared server and look at replies and cookies. The others build
 * Accounts and Sessions directly on a database in a temp folder, which lets them swap in a
 * recording password verifier or a clock they move themselves. The last one only parses a command
 * line. In the direct tests Secrets::initialise comes before any account is created, and the
 * database is declared before the objects that use it, so it outlives them.
 */
#include "server/src/Accounts.h"
#include "server/src/Database.h"
#include "server/src/Registration.h"
#include "server/src/Secrets.h"
#include "server/src/ServerOptions.h"
#include "server/src/Sessions.h"
#include "tests/server/BackendCalls.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace servertest {
using testing_support::ServerProcess;
using testing_support::TempFolder;
namespace {

// Compared in full, so any change to this text on the server, even in punctuation, fails the
// refusal test.
constexpr const char* kWrongCredentials = "de email of het wachtwoord is niet correct";

// The tests share the server but each one that needs a session signs in for itself, so none
// depends on tokens another test has used up.
class SignInTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new ServerProcess(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static inline ServerProcess* server = nullptr;
};

TEST_F(SignInTest, SuccessGivesTheSessionDocumentAndARefreshCookie) {
    auto s = BackendCalls::signIn(*server, server->seedEmail(), server->seedPassword());
    ASSERT_EQ(s.status, 200) << s.body;
    auto j = nlohmann::json::parse(s.body);
    EXPECT_EQ(j["email"], server->seedEmail());
    EXPECT_EQ(j["dealer_name"], "PartsView Demo Dealer");
    EXPECT_EQ(j["dealer_phone_number"], "31201234567");
    EXPECT_FALSE(j.contains("errors"));
    EXPECT_GE(s.accessToken.size(), 32u);

    // "refreshToken=" is 13 characters long, which is the offset where the value is cut out below.
    EXPECT_EQ(s.setCookie.rfind("refreshToken=", 0), 0u) << s.setCookie;
    EXPECT_NE(s.setCookie.find("; HttpOnly"), std::string::npos);
    EXPECT_NE(s.setCookie.find("; Secure"), std::string::npos);
    // The app keeps the text between the first "=" and the next ";": that must be the whole token.
    std::string value = s.setCookie.substr(13, s.setCookie.find(';') - 13);
    EXPECT_EQ(s.refreshToken, value);
    EXPECT_EQ(value.find('='), std::string::npos);
    EXPECT_GE(value.size(), 32u);
    EXPECT_NE(value, s.accessToken);
}

TEST_F(SignInTest, EveryRefusalCarriesOnlyTheWrongCredentialsText) {
    // The form differs per case, from a complete one with a wrong password to nothing at all,
    // while the expected answer is the same. A client thus can't tell from the text which part was
    // wrong.
    struct Case {
        const char* what;
        httplib::Params form;
    };
    std::string email = server->seedEmail();
    std::vector<Case> cases = {
        {"wrong password", {{"email", email}, {"password", "Wrong-Password-1"}}},
        {"unknown address", {{"email", "nobody@partsview.test"}, {"password", server->seedPassword()}}},
        {"empty password", {{"email", email}, {"password", ""}}},
        {"password missing", {{"email", email}}},
        {"nothing sent", {}},
    };
    for (const auto& c : cases) {
        auto res = BackendCalls::postForm(*server, "/login", c.form);
        ASSERT_TRUE(res) << c.what;
        // Parsing without exceptions turns a reply that isn't JSON into a value that is no object,
        // so the next assertion fails and prints the body.
        auto j = nlohmann::json::parse(res->body, nullptr, false);
        ASSERT_TRUE(j.is_object()) << c.what << ": " << res->body;
        EXPECT_EQ(j.value("errors", ""), kWrongCredentials) << c.what;
        EXPECT_FALSE(j.contains("access_token")) << c.what;
        EXPECT_FALSE(res->has_header("Set-Cookie")) << c.what;
    }
}

TEST_F(SignInTest, AddressIsMatchedWithoutLetterCase) {
    std::string upper = server->seedEmail();
    // The cast to unsigned char is needed because std::toupper is undefined for negative values
    // other than EOF.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(BackendCalls::signIn(*server, upper, server->seedPassword()).status, 200);
}

TEST_F(SignInTest, RenewalRotatesTheRefreshTokenAndRefusesItsReuse) {
    auto first = BackendCalls::signIn(*server, server->seedEmail(), server->seedPassword());
    ASSERT_EQ(first.status, 200);
    auto renewed = BackendCalls::renew(*server, first.refreshToken);
    ASSERT_EQ(renewed.status, 200) << renewed.body;
    EXPECT_FALSE(renewed.accessToken.empty());
    EXPECT_FALSE(renewed.refreshToken.empty());
    EXPECT_NE(renewed.refreshToken, first.refreshToken);
    EXPECT_NE(renewed.accessToken, first.accessToken);

    // The new access token works for the machine list.
    auto list = server->client()->Get("/machine/all", BackendCalls::bearer(renewed.accessToken));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);

    // The first token was used up by the renewal above, so it now gets "false" and no new cookie.
    // Trying it again must not end the token that replaced it, which the last check proves.
    auto reused = BackendCalls::renew(*server, first.refreshToken);
    EXPECT_EQ(reused.body, "false");
    EXPECT_TRUE(reused.setCookie.empty());
    // The rotated token still renews once.
    EXPECT_EQ(BackendCalls::renew(*server, renewed.refreshToken).status, 200);
}

// Covers a token the server never issued, an empty one, and a form without the field.
TEST_F(SignInTest, RenewalAnswersFalseForUnknownOrMissingTokens) {
    EXPECT_EQ(BackendCalls::renew(*server, "not-a-token").body, "false");
    EXPECT_EQ(BackendCalls::renew(*server, "").body, "false");
    auto none = BackendCalls::postForm(*server, "/login/refresh", {});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->body, "false");
}

// The password is verified once per attempt whether the address has an account or not, and an
// unknown address is checked against a real hash (one the real verifier takes its full time on),
// so a wrong password does not answer faster for addresses without an account.
TEST(SignInTimingTest, EveryAttemptRunsTheVerifierOnceKnownAddressOrNot) {
    server::Secrets::initialise();
    TempFolder data;
    server::Database db(data.path() / "partsview.sqlite");
    std::vector<std::string> hashesChecked;
    // Notes each hash before handing it to the real verifier, so the outcomes are genuine and the
    // list shows in order what was checked.
    server::Accounts accounts(db, [&](const std::string& hash, std::string_view password) {
        hashesChecked.push_back(hash);
        return server::Secrets::passwordMatches(hash, password);
    });
    server::Registration r;
    r.email = "known@example.com";
    r.password = "long enough password";
    ASSERT_TRUE(accounts.create(r, true));

    struct Attempt {
        const char* email;
        const char* password;
        server::Accounts::SignInOutcome outcome;
    } attempts[] = {
        {"known@example.com", "wrong password", server::Accounts::SignInOutcome::WrongCredentials},
        {"unknown@example.com", "wrong password", server::Accounts::SignInOutcome::WrongCredentials},
        {"unknown@example.com", "long enough password", server::Accounts::SignInOutcome::WrongCredentials},
        {"known@example.com", "long enough password", server::Accounts::SignInOutcome::Success},
    };
    // The order of the attempts fixes the indexes used after the loop: 0 and 3 are the known
    // address, 1 and 2 the unknown one.
    for (const auto& a : attempts) {
        const std::size_t before = hashesChecked.size();
        EXPECT_EQ(accounts.signIn(a.email, a.password).outcome, a.outcome) << a.email << " / " << a.password;
        // An assertion that ends the test, since back() and the indexes below count on one entry
        // per attempt.
        ASSERT_EQ(hashesChecked.size(), before + 1) << a.email << ": the verifier runs once per attempt";
        EXPECT_EQ(hashesChecked.back().rfind("$argon2id$", 0), 0u) << "an argon2id hash is checked for " << a.email;
    }
    EXPECT_EQ(hashesChecked[1], hashesChecked[2]) << "unknown addresses share one fixed hash";
    // Entry 0 is the hash stored for the known account, so the fixed hash isn't simply that
    // account's own.
    EXPECT_NE(hashesChecked[0], hashesChecked[1]);
}

// Token expiry on the server's own clock, moved on by the test instead of waited for.
TEST(SignInExpiryTest, TokensStopWorkingOnceTheirLifetimeHasPassed) {
    server::Secrets::initialise();
    TempFolder data;
    server::Database db(data.path() / "partsview.sqlite");
    server::Accounts accounts(db);
    server::Registration r;
    r.email = "expiry@example.com";
    r.name = "Expiry";
    r.password = "long enough password";
    const auto account = accounts.create(r, true);
    ASSERT_TRUE(account);

    // The lambda below captures this variable by reference, so adding to it moves the clock for
    // sessions. It has to stay declared before sessions.
    std::int64_t now = 1'700'000'000;
    server::Sessions sessions(db, std::chrono::seconds(60), std::chrono::seconds(600), [&] { return now; });
    const auto first = sessions.issue(*account);
    // With T as the time of issue, the access token still works at T + 59 and is refused at T +
    // 60: the end itself no longer counts as valid.
    now += 59;
    EXPECT_EQ(sessions.accountOfAccessToken(first.accessToken), account) << "a second before the end";
    now += 1;
    EXPECT_FALSE(sessions.accountOfAccessToken(first.accessToken)) << "the access token ends after 60 s";
    EXPECT_EQ(sessions.accountOfRefreshToken(first.refreshToken), account) << "the refresh token lasts 600 s";

    // The renewal happens at T + 60, within the first refresh token's 600 s. Adding 600 brings the
    // clock to T + 660, where the new refresh token has had its full lifetime and is refused by
    // both calls.
    const auto renewed = sessions.renew(first.refreshToken);
    ASSERT_TRUE(renewed);
    now += 600;
    EXPECT_FALSE(sessions.accountOfRefreshToken(renewed->tokens.refreshToken));
    EXPECT_FALSE(sessions.renew(renewed->tokens.refreshToken)) << "an expired refresh token renews nothing";
}

// A sign-in's tokens skip the wait for the disk; every other write after it (a renewal, a price
// request) must still be flushed before it is answered, whether the sign-in committed or not.
TEST(SignInDurabilityTest, OnlyTheSignInsOwnCommitSkipsTheFlush) {
    server::Secrets::initialise();
    TempFolder data;
    server::Database db(data.path() / "partsview.sqlite");
    server::Accounts accounts(db);
    server::Registration r;
    r.email = "durable@example.com";
    r.password = "long enough password";
    const auto account = accounts.create(r, true);
    ASSERT_TRUE(account);
    // Asks SQLite for the setting on the very connection under test, because it belongs to the
    // connection and not to the file. Without a result row it gives -1, which matches none of the
    // expected levels.
    auto synchronous = [&] {
        auto s = db.prepare("PRAGMA synchronous");
        return s.step() ? s.integer(0) : -1;
    };
    // SQLite's number for synchronous = FULL; NORMAL is 1.
    constexpr std::int64_t kFull = 2;
    ASSERT_EQ(synchronous(), kFull);

    server::Sessions sessions(db, std::chrono::seconds(60), std::chrono::seconds(600));
    // Issuing tokens commits on this connection, so the level has to be back at FULL once the call
    // returns.
    const auto tokens = sessions.issue(*account);
    EXPECT_EQ(synchronous(), kFull) << "after a committed sign-in";
    EXPECT_EQ(sessions.accountOfRefreshToken(tokens.refreshToken), account);
    {
        // The transaction is never committed, so leaving the block rolls it back, and the level
        // must be restored on that path as well. The lock is declared first and is therefore
        // released only after the transaction has ended.
        auto lock = db.lock();
        server::Database::Transaction relaxed(db, server::Database::Transaction::Durability::Relaxed);
        EXPECT_EQ(synchronous(), 1) << "NORMAL: no flush at this commit";
    }
    EXPECT_EQ(synchronous(), kFull) << "after a rolled-back relaxed transaction";
}

// The lifetimes the command line sets are the ones the server's sessions use.
TEST(SignInExpiryTest, TheCommandLineSetsTheTokenLifetimes) {
    // Two different values, given in the opposite order to the Sessions constructor's, so mixing
    // up the two lifetimes would show.
    const char* argv[] = {"partsview-server", "--refresh-ttl", "1", "--access-ttl", "7"};
    std::string error;
    const auto options = server::ServerOptions::parse(5, const_cast<char**>(argv), error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->refreshLifetime, std::chrono::seconds(1));
    EXPECT_EQ(options->accessLifetime, std::chrono::seconds(7));
}

}  // namespace
}  // namespace servertest
