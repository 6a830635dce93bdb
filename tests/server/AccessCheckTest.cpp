/*
 * Starts one server for the whole suite, signs two seeded accounts in and sends it form, JSON and
 * plain GET requests with right, missing, made-up or mixed-up credentials. A table of calls takes
 * the credentials as an argument, so the same requests run once as the signed-in account and once
 * for each bad set. The success run shows that the requests themselves are well formed, so a
 * refusal in the other run comes from the credentials. Tests share the two sessions, so one that
 * uses a token up has to sign in for its own.
 */
#include "tests/server/BackendCalls.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>

#include <functional>

namespace servertest {
using testing_support::ServerProcess;
using testing_support::TempFolder;
namespace {

struct Credentials {
    std::string email;
    std::string accessToken;   // none when empty
    std::string refreshToken;  // none when empty
};

// An empty token leaves its header out altogether, so a missing credential is tested as an absent
// header, not as "Bearer " with nothing behind it.
httplib::Headers headersOf(const Credentials& c) {
    httplib::Headers h;
    if (!c.accessToken.empty()) h.emplace("Authorization", "Bearer " + c.accessToken);
    if (!c.refreshToken.empty()) h.emplace("Cookie", "refreshToken=" + c.refreshToken);
    return h;
}

// Every field gets the filler "x", which the server accepts from the right account, so the form is
// no reason for a refusal.
httplib::Params priceMailValues() {
    httplib::Params p;
    for (const char* key : {"emailToBilling", "emailToDelivery", "BILL_NAME", "BILL_ADRESS", "BILL_PROVINCE",
                            "BILL_CITY", "BILL_POSTAL", "SHIP_NAME", "SHIP_ADRESS", "SHIP_PROVINCE", "SHIP_CITY",
                            "SHIP_POSTAL", "ITEMS", "MAIL_ORDERER"}) {
        p.emplace(key, "x");
    }
    return p;
}

httplib::Params addressValues() {
    httplib::Params p;
    for (const char* key : {"bAddress", "bPostal", "bCity", "bCountry", "bEmail", "dAddress", "dPostal", "dCity",
                            "dCountry", "dEmail"}) {
        p.emplace(key, "x");
    }
    return p;
}

// Adds 1 for each file name holding "price-request". The outbox folder must exist, since the
// directory iterator throws otherwise.
std::size_t priceMails(const ServerProcess& server) {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(server.data() / "outbox")) {
        n += e.path().filename().string().find("price-request") != std::string::npos;
    }
    return n;
}

class AccessCheckTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new ServerProcess();
        auto s = BackendCalls::signIn(*server, server->seedEmail(), server->seedPassword());
        own = {server->seedEmail(), s.accessToken, s.refreshToken};
        auto o = BackendCalls::signIn(*server, server->seedEmail(true), server->seedPassword(true));
        other = {server->seedEmail(true), o.accessToken, o.refreshToken};
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    // A pointer, so the server process starts in SetUpTestSuite and not during static
    // initialisation, and ends in TearDownTestSuite.
    static inline ServerProcess* server = nullptr;
    static inline Credentials own;
    static inline Credentials other;
};

struct Call {
    const char* name;
    std::function<httplib::Result(const ServerProcess&, const Credentials&)> send;
};

std::vector<Call> protectedCalls() {
    return {
        {"machine list",
         [](const ServerProcess& s, const Credentials& c) { return s.client()->Get("/machine/all", headersOf(c)); }},
        {"saved addresses",
         [](const ServerProcess& s, const Credentials& c) {
             // The refresh token travels twice here, as the form's token and as the cookie that
             // headersOf adds.
             return BackendCalls::postForm(s, "/requestPersonalInformation",
                                           {{"email", c.email}, {"token", c.refreshToken}}, headersOf(c));
         }},
        {"save addresses",
         [](const ServerProcess& s, const Credentials& c) {
             return BackendCalls::postForm(s, "/savePersonalInformation", addressValues(), headersOf(c));
         }},
        {"mail layout",
         [](const ServerProcess& s, const Credentials& c) {
             return BackendCalls::postForm(s, "/requestMailLayout", {}, headersOf(c));
         }},
        {"basket request",
         [](const ServerProcess& s, const Credentials& c) {
             return s.client()->Post("/requestprice/", headersOf(c), R"({"values":[]})", "application/json");
         }},
        {"price-request mail",
         [](const ServerProcess& s, const Credentials& c) {
             // Blanking the access token makes headersOf send no Authorization header, so this
             // call stands or falls by its cookie. With swapped tokens that cookie holds the
             // access token.
             Credentials cookieOnly{c.email, "", c.refreshToken};
             return BackendCalls::postForm(s, "/requestPriceHandler", priceMailValues(), headersOf(cookieOnly));
         }},
    };
}

TEST_F(AccessCheckTest, EveryCallServesItsAccount) {
    for (const auto& call : protectedCalls()) {
        auto res = call.send(*server, own);
        ASSERT_TRUE(res) << call.name;
        EXPECT_EQ(res->status, 200) << call.name << ": " << res->body;
    }
}

TEST_F(AccessCheckTest, EveryCallRefusesMissingOrWrongCredentials) {
    // Compared with the count at the end, because a call could answer 401 and still have written
    // its mail. The outbox is shared with other tests, so it need not start empty.
    std::size_t mailsBefore = priceMails(*server);
    // All three keep the real e-mail address, so knowing it must not be enough. The swapped pair
    // holds two genuine tokens, each in the other's role.
    std::vector<std::pair<const char*, Credentials>> strangers = {
        {"no credentials", {own.email, "", ""}},
        {"made-up tokens", {own.email, "bm90LWEtdG9rZW4", "bm90LWEtdG9rZW4"}},
        {"tokens swapped", {own.email, own.refreshToken, own.accessToken}},
    };
    for (const auto& call : protectedCalls()) {
        for (const auto& [what, credentials] : strangers) {
            auto res = call.send(*server, credentials);
            ASSERT_TRUE(res) << call.name << ", " << what;
            EXPECT_TRUE(res->status == 401 || res->status == 403) << call.name << ", " << what << ": " << res->status;
            EXPECT_EQ(res->body.find("data"), std::string::npos) << call.name << ", " << what;
            EXPECT_EQ(res->body.find("{{"), std::string::npos) << call.name << ", " << what;  // no layout
        }
    }
    EXPECT_EQ(priceMails(*server), mailsBefore);
}

TEST_F(AccessCheckTest, SavedAddressesNeedTheAddressAndTokenOfTheBearersAccount) {
    struct Case {
        const char* what;
        Credentials credentials;
    };
    // Each case changes one of the three values and keeps the other two from the first account:
    // the first, for example, pairs that account's address and bearer with the second account's
    // refresh token.
    std::vector<Case> cases = {
        {"another account's token", {own.email, own.accessToken, other.refreshToken}},
        {"another account's address", {other.email, own.accessToken, own.refreshToken}},
        {"another account's bearer", {own.email, other.accessToken, own.refreshToken}},
        {"access token as the form token", {own.email, own.accessToken, own.accessToken}},
    };
    for (const auto& c : cases) {
        // Sent with the bearer header alone, unlike the table's call, so no cookie can stand in
        // for the form's token.
        auto res = BackendCalls::postForm(*server, "/requestPersonalInformation",
                                          {{"email", c.credentials.email}, {"token", c.credentials.refreshToken}},
                                          BackendCalls::bearer(c.credentials.accessToken));
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, 403) << c.what;
        EXPECT_TRUE(res->body.empty()) << c.what;
    }
}

TEST_F(AccessCheckTest, PriceMailRefusesAUsedRefreshToken) {
    // A session of its own, because renewing uses up the refresh token and the shared one must
    // keep working for the other tests.
    auto s = BackendCalls::signIn(*server, server->seedEmail(), server->seedPassword());
    // The renewal has to succeed first, or the 401 below would not show that a used token is
    // refused.
    ASSERT_EQ(BackendCalls::renew(*server, s.refreshToken).status, 200);
    auto res = BackendCalls::postForm(*server, "/requestPriceHandler", priceMailValues(),
                                      BackendCalls::cookie(s.refreshToken));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
}

}  // namespace
}  // namespace servertest
