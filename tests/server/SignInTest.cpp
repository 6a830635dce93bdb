#include "tests/server/BackendCalls.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

namespace servertest {
using testing_support::ServerProcess;
using testing_support::TempFolder;
namespace {

constexpr const char* kWrongCredentials = "de email of het wachtwoord is niet correct";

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
        auto j = nlohmann::json::parse(res->body, nullptr, false);
        ASSERT_TRUE(j.is_object()) << c.what << ": " << res->body;
        EXPECT_EQ(j.value("errors", ""), kWrongCredentials) << c.what;
        EXPECT_FALSE(j.contains("access_token")) << c.what;
        EXPECT_FALSE(res->has_header("Set-Cookie")) << c.what;
    }
}

TEST_F(SignInTest, AddressIsMatchedWithoutLetterCase) {
    std::string upper = server->seedEmail();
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

    auto reused = BackendCalls::renew(*server, first.refreshToken);
    EXPECT_EQ(reused.body, "false");
    EXPECT_TRUE(reused.setCookie.empty());
    // The rotated token still renews once.
    EXPECT_EQ(BackendCalls::renew(*server, renewed.refreshToken).status, 200);
}

TEST_F(SignInTest, RenewalAnswersFalseForUnknownOrMissingTokens) {
    EXPECT_EQ(BackendCalls::renew(*server, "not-a-token").body, "false");
    EXPECT_EQ(BackendCalls::renew(*server, "").body, "false");
    auto none = BackendCalls::postForm(*server, "/login/refresh", {});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->body, "false");
}

TEST(SignInExpiryTest, RenewalAnswersFalseOnceTheRefreshTokenHasExpired) {
    ServerProcess shortLived({"--seed", "--refresh-ttl", "1"});
    auto s = BackendCalls::signIn(shortLived, shortLived.seedEmail(), shortLived.seedPassword());
    ASSERT_EQ(s.status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    EXPECT_EQ(BackendCalls::renew(shortLived, s.refreshToken).body, "false");
}

}  // namespace
}  // namespace servertest
