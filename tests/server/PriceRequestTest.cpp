/*
 * Checks the address, price mail and basket requests through a server process and one signed-in
 * session that the whole suite shares. Replies are compared as the client sees them, while the
 * results of a request are looked up on disk, in the outbox folder for mail and in the SQLite file
 * for baskets. Saved addresses stay on the server between tests, so a test that changes them
 * affects those that run after it.
 */
#include "tests/server/BackendCalls.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <fstream>
#include <sstream>

namespace servertest {
using testing_support::ServerProcess;
using testing_support::TempFolder;
namespace {

class PriceRequestTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new ServerProcess();
        // The session holds both tokens: most requests below send the access token as a bearer
        // header, and the price mail sends the refresh token as a cookie. Renewing it in a test
        // would have to update this field for the later ones.
        session = BackendCalls::signIn(*server, server->seedEmail(), server->seedPassword());
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static std::string savedAddresses() {
        auto res = BackendCalls::postForm(*server, "/requestPersonalInformation",
                                          {{"email", server->seedEmail()}, {"token", session.refreshToken}},
                                          BackendCalls::bearer(session.accessToken));
        return res ? res->body : "<no reply>";
    }
    static inline ServerProcess* server = nullptr;
    static inline BackendCalls::SignIn session;
};

TEST_F(PriceRequestTest, AnAccountWithoutSavedAddressesGetsItsOwnAddressInBothEmailPieces) {
    std::string email = server->seedEmail(true);
    auto empty = BackendCalls::signIn(*server, email, server->seedPassword(true));
    auto res = BackendCalls::postForm(*server, "/requestPersonalInformation", {{"email", email}, {"token", empty.refreshToken}},
                                      BackendCalls::bearer(empty.accessToken));
    ASSERT_TRUE(res);
    // Ten pieces need nine separators: five follow the first address and four the second, which
    // puts the addresses in pieces 0 and 5 and leaves the other eight empty.
    EXPECT_EQ(res->body, email + "|||||" + email + "||||");
}

TEST_F(PriceRequestTest, SavedAddressesComeBackInReplyOrder) {
    // The seeded account comes with addresses, so the request form opens filled in.
    std::string email = server->seedEmail();
    // This has to run before anything is saved for this account on the shared server, because the
    // save below replaces the seeded addresses for good.
    EXPECT_EQ(savedAddresses(), email + "|Industrieweg 12|1234 AB|Amsterdam|Netherlands|"
                                        "workshop@partsview.test|Werkplaatsstraat 3|3511 CD|Utrecht|Netherlands");

    // The reply gives each half as email, address, postal code, city and country, with the "b"
    // values before the "d" values, which is not the order of this form.
    httplib::Params form = {{"bAddress", "Bill Street 1"}, {"bPostal", "1111 AA"}, {"bCity", "Billtown"},
                            {"bCountry", "NL"},          {"bEmail", "bill@example.com"},
                            {"dAddress", "Dock 2|B"},     {"dPostal", "2222 BB"}, {"dCity", "Shipton"},
                            {"dCountry", "BE"},           {"dEmail", "ship@example.com"}};
    auto saved = BackendCalls::postForm(*server, "/savePersonalInformation", form,
                                        BackendCalls::bearer(session.accessToken));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 200);
    // A "|" inside a value must not shift the pieces after it.
    EXPECT_EQ(savedAddresses(),
              "bill@example.com|Bill Street 1|1111 AA|Billtown|NL|ship@example.com|Dock 2/B|2222 BB|Shipton|BE");
}

TEST_F(PriceRequestTest, SavingNeedsAllTenValues) {
    // One value of the ten is present, so the request has to be refused for the nine that are
    // missing.
    auto res = BackendCalls::postForm(*server, "/savePersonalInformation", {{"bAddress", "x"}},
                                      BackendCalls::bearer(session.accessToken));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
}

TEST_F(PriceRequestTest, MailLayoutIsServedAndThePriceMailFillsItEscaped) {
    auto layout = BackendCalls::postForm(*server, "/requestMailLayout", {}, BackendCalls::bearer(session.accessToken));
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->status, 200);
    EXPECT_NE(layout->body.find("{{ITEMS}}"), std::string::npos);

    // The keys do not say what they carry: the PROVINCE values hold postal codes, the POSTAL
    // values hold countries, and SHIP_NAME holds an email address. Three values are hostile on
    // purpose: a script as a name, a placeholder inside an address, and a different orderer.
    httplib::Params values = {
        {"emailToBilling", "bill@example.com"},
        {"emailToDelivery", "ship@example.com"},
        {"BILL_NAME", "<script>alert(1)</script>"},
        {"BILL_ADRESS", "Bill Street 1"},
        {"BILL_PROVINCE", "1111 AA"},
        {"BILL_CITY", "Billtown"},
        {"BILL_POSTAL", "NL"},
        {"SHIP_NAME", "ship@example.com"},
        {"SHIP_ADRESS", "Dock {{MAIL_ORDERER}}"},
        {"SHIP_PROVINCE", "2222 BB"},
        {"SHIP_CITY", "Shipton"},
        {"SHIP_POSTAL", "BE"},
        {"ITEMS", "<tr><td>Cratewise</td><td>Lid <b></td><td align='right'> 2</td></tr>"
                  "<tr><td>Cratewise</td><td>Hinge</td><td align='right'> 12</td></tr>"},
        {"MAIL_ORDERER", "someone-else@example.com"},
    };
    auto res = BackendCalls::postForm(*server, "/requestPriceHandler", values, BackendCalls::cookie(session.refreshToken));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;

    std::string mail;
    // Directory order is unspecified and the last match wins, so the checks below count on a
    // single price request mail in the outbox. The incomplete request in the next test is refused.
    for (const auto& e : std::filesystem::directory_iterator(server->data() / "outbox")) {
        if (e.path().filename().string().find("price-request") != std::string::npos) mail = testing_support::readFile(e.path());
    }
    // Without this, the checks that something is absent would pass on an empty string.
    ASSERT_FALSE(mail.empty());
    EXPECT_NE(mail.find("To: service-desk@partsview.test\r\n"), std::string::npos);
    EXPECT_NE(mail.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(mail.find("<script>"), std::string::npos);
    // The row tags survive while the "<b>" inside a cell is escaped, and both rows stay next to
    // each other in the order sent.
    EXPECT_NE(mail.find("<tr><td>Cratewise</td><td>Lid &lt;b&gt;</td><td align='right'> 2</td></tr>"
                        "<tr><td>Cratewise</td><td>Hinge</td><td align='right'> 12</td></tr>"),
              std::string::npos);
    // A value is never read as a placeholder; the orderer is the signed-in account.
    EXPECT_NE(mail.find("Dock {{MAIL_ORDERER}}"), std::string::npos);
    // The form named another orderer, so this line can only come from the account behind the
    // cookie.
    EXPECT_NE(mail.find("Requested by " + server->seedEmail()), std::string::npos);
    EXPECT_EQ(mail.find("someone-else@example.com"), std::string::npos);
    // No billing placeholder may be left unfilled.
    EXPECT_EQ(mail.find("{{BILL_"), std::string::npos);
}

TEST_F(PriceRequestTest, PriceMailNeedsAllFourteenValues) {
    // ITEMS is present though empty; the other thirteen values are missing altogether.
    auto res = BackendCalls::postForm(*server, "/requestPriceHandler", {{"ITEMS", ""}},
                                      BackendCalls::cookie(session.refreshToken));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
}

TEST_F(PriceRequestTest, BasketRequestIsStoredAsSent) {
    // The line breaks and indentation matter: a body that was parsed and written out again would
    // lose them and fail the comparison with the stored text.
    std::string body = R"({
    "values": [
        {"text": "Lid", "item": {"name": "Lid"}, "amount": 2, "machineName": "Cratewise"}
    ]
})";
    auto res = server->client()->Post("/requestprice/", BackendCalls::bearer(session.accessToken), body,
                                      "application/json; charset=utf-8");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    auto reply = nlohmann::json::parse(res->body);

    sqlite3* db = nullptr;
    // Opened read-only because the server is still running on the same file; the test can look at
    // the row but not change it.
    ASSERT_EQ(sqlite3_open_v2((server->data() / "partsview.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT body FROM basket_requests WHERE id = ?", -1, &stmt, nullptr), SQLITE_OK);
    // The reply's "stored" number is the row id, which ties the lookup to this very request.
    sqlite3_bind_int64(stmt, 1, reply["stored"].get<sqlite3_int64>());
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // The text belongs to the statement and is valid only until it is stepped again or finalized,
    // so it is compared first.
    EXPECT_EQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), body);
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    // In turn: text that is not JSON, an array where an object is needed, "values" that is not a
    // list, and an empty body.
    for (const char* bad : {"not json", "[]", R"({"values": 3})", ""}) {
        auto refused = server->client()->Post("/requestprice/", BackendCalls::bearer(session.accessToken), bad,
                                              "application/json");
        ASSERT_TRUE(refused) << bad;
        EXPECT_EQ(refused->status, 400) << bad;
    }
}

}  // namespace
}  // namespace servertest
