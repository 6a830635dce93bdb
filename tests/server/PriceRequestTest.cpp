/*
 * Checks the request form's saved addresses, the price request mail and the JSON basket request by
 * posting to a running server. Replies are checked first, then what the server kept: mails are
 * read from its outbox folder, basket requests from its database. One server and one signed-in
 * session serve the whole suite, so saved addresses and mails from one test are still there in the
 * next. The order of the tests therefore matters where one reads seeded values or looks for its
 * own mail. The address and basket calls carry the access token as bearer, the price mail carries
 * the refresh token as a cookie.
 */
#include "tests/server/BackendCalls.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include "tests/support/ServerDatabase.h"

#include <fstream>
#include <sstream>

namespace servertest {
using testing_support::ServerProcess;
using testing_support::TempFolder;
namespace {

// The server and the session are static, so they are made once before the first test and shared by
// the others. A test that changes stored data changes it for those that follow.
class PriceRequestTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new ServerProcess();
        session = BackendCalls::signIn(*server, server->seedEmail(), server->seedPassword());
    }
    static void TearDownTestSuite() {
        // The server is held by a raw pointer because static members would otherwise outlive the
        // suite; deleting it here ends it as soon as the last test is done.
        delete server;
        server = nullptr;
    }
    // Returns the raw reply for the shared session's account, pieces joined by "|". When no reply
    // came it returns a marker text, so a comparison fails with a readable difference instead of
    // an empty result being dereferenced.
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
    // The argument true selects a second seeded account, one without addresses. It needs a sign-in
    // of its own because the shared session belongs to the other account.
    std::string email = server->seedEmail(true);
    auto empty = BackendCalls::signIn(*server, email, server->seedPassword(true));
    auto res = BackendCalls::postForm(*server, "/requestPersonalInformation", {{"email", email}, {"token", empty.refreshToken}},
                                      BackendCalls::bearer(empty.accessToken));
    ASSERT_TRUE(res);
    // Nine bars separate ten pieces: email, address, postal code, city and country for billing,
    // then the same five for delivery. Only pieces 1 and 6 are filled, both with the account's
    // address.
    EXPECT_EQ(res->body, email + "|||||" + email + "||||");
}

TEST_F(PriceRequestTest, SavedAddressesComeBackInReplyOrder) {
    // The seeded account comes with addresses, so the request form opens filled in.
    std::string email = server->seedEmail();
    // This reads the seeded values, so it has to come before the save below, which replaces them
    // for the rest of the suite.
    EXPECT_EQ(savedAddresses(), email + "|Industrieweg 12|1234 AB|Amsterdam|Netherlands|"
                                        "workshop@partsview.test|Werkplaatsstraat 3|3511 CD|Utrecht|Netherlands");

    // The form sends each email last of its five fields while the reply puts it first, so a reply
    // that merely echoed the form's order would fail. "Dock 2|B" must come back as "Dock 2/B",
    // which keeps the count at ten pieces.
    httplib::Params form = {{"bAddress", "Bill Street 1"}, {"bPostal", "1111 AA"}, {"bCity", "Billtown"},
                            {"bCountry", "NL"},          {"bEmail", "bill@example.com"},
                            {"dAddress", "Dock 2|B"},     {"dPostal", "2222 BB"}, {"dCity", "Shipton"},
                            {"dCountry", "BE"},           {"dEmail", "ship@example.com"}};
    // The form names no account; the bearer token is the only thing that says whose addresses are
    // saved.
    auto saved = BackendCalls::postForm(*server, "/savePersonalInformation", form,
                                        BackendCalls::bearer(session.accessToken));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->status, 200);
    // A "|" inside a value must not shift the pieces after it.
    EXPECT_EQ(savedAddresses(),
              "bill@example.com|Bill Street 1|1111 AA|Billtown|NL|ship@example.com|Dock 2/B|2222 BB|Shipton|BE");
}

TEST_F(PriceRequestTest, SavingNeedsAllTenValues) {
    // Sends one of the ten names; a partial form has to be answered with 400.
    auto res = BackendCalls::postForm(*server, "/savePersonalInformation", {{"bAddress", "x"}},
                                      BackendCalls::bearer(session.accessToken));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
}

TEST_F(PriceRequestTest, MailLayoutIsServedAndThePriceMailFillsItEscaped) {
    auto layout = BackendCalls::postForm(*server, "/requestMailLayout", {}, BackendCalls::bearer(session.accessToken));
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->status, 200);
    // The layout is served with its placeholders still in it, unlike the mail checked further
    // down.
    EXPECT_NE(layout->body.find("{{ITEMS}}"), std::string::npos);

    // Several values are probes: markup in BILL_NAME, a placeholder as text in SHIP_ADRESS, a
    // stray tag inside an ITEMS cell, and a MAIL_ORDERER that is not the signed-in account.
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
    // The last match wins and a directory iterator gives no fixed order, so this relies on the
    // outbox holding one price request mail. That is so in declaration order: the tests that run
    // earlier send none, and the one that sends more comes later.
    for (const auto& e : std::filesystem::directory_iterator(server->data() / "outbox")) {
        if (e.path().filename().string().find("price-request") != std::string::npos) mail = testing_support::readFile(e.path());
    }
    ASSERT_FALSE(mail.empty());
    // Including the line end in the match proves that nothing follows the address in the header.
    EXPECT_NE(mail.find("To: service-desk@partsview.test\r\n"), std::string::npos);
    EXPECT_NE(mail.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(mail.find("<script>"), std::string::npos);
    // ITEMS is markup itself: its row and cell tags must survive while the text inside a cell is
    // escaped, so "Lid <b>" becomes "Lid &lt;b&gt;".
    EXPECT_NE(mail.find("<tr><td>Cratewise</td><td>Lid &lt;b&gt;</td><td align='right'> 2</td></tr>"
                        "<tr><td>Cratewise</td><td>Hinge</td><td align='right'> 12</td></tr>"),
              std::string::npos);
    // A value is never read as a placeholder; the orderer is the signed-in account.
    EXPECT_NE(mail.find("Dock {{MAIL_ORDERER}}"), std::string::npos);
    EXPECT_NE(mail.find("Requested by " + server->seedEmail()), std::string::npos);
    EXPECT_EQ(mail.find("someone-else@example.com"), std::string::npos);
    // Looks for the "{{BILL_" prefix rather than any "{{", because the literal {{MAIL_ORDERER}}
    // from the shipping address is meant to remain.
    EXPECT_EQ(mail.find("{{BILL_"), std::string::npos);
}

TEST_F(PriceRequestTest, PriceMailNeedsAllFourteenValues) {
    // Sends one of the fourteen names, and that one empty.
    auto res = BackendCalls::postForm(*server, "/requestPriceHandler", {{"ITEMS", ""}},
                                      BackendCalls::cookie(session.refreshToken));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
}

TEST_F(PriceRequestTest, BasketRequestIsStoredAsSent) {
    // The line breaks and indents in this text are deliberate: JSON that was parsed and written
    // again would not match it byte for byte.
    std::string body = R"({
    "values": [
        {"text": "Lid", "item": {"name": "Lid"}, "amount": 2, "machineName": "Cratewise"}
    ]
})";
    auto res = server->client()->Post("/requestprice/", BackendCalls::bearer(session.accessToken), body,
                                      "application/json; charset=utf-8");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    // The reply's "stored" member is the row id under which the body is looked up.
    auto reply = nlohmann::json::parse(res->body);

    testing_support::ServerDatabase db(*server);
    ASSERT_EQ(db.error(), "");
    EXPECT_EQ(db.column("SELECT body FROM basket_requests WHERE id = ?", {std::to_string(reply["stored"].get<std::int64_t>())}),
              std::vector<std::string>{body});

    // In turn: no JSON at all, JSON that is not an object, a "values" that is not a list, and an
    // empty body.
    for (const char* bad : {"not json", "[]", R"({"values": 3})", ""}) {
        auto refused = server->client()->Post("/requestprice/", BackendCalls::bearer(session.accessToken), bad,
                                              "application/json");
        ASSERT_TRUE(refused) << bad;
        EXPECT_EQ(refused->status, 400) << bad;
    }
}

// What the service desk reads is cleaned on the server: a control character (NUL included) or a
// text-direction override in any field is refused naming the field, line breaks become spaces,
// an amount is a whole number from 1 to 2^31 - 1. Before, a NUL reached the .eml, CR/LF went raw
// into the HTML body, a 5,000-digit amount and U+202E in a machine name were taken as they came.
TEST_F(PriceRequestTest, MailFieldsAreCleanedOrRefusedNamingTheField) {
    // Builds a row in the shape the other price mails use, including the space before the amount.
    auto row = [](const std::string& machine, const std::string& amount) {
        return "<tr><td>" + machine + "</td><td>Hinge</td><td align='right'> " + amount + "</td></tr>";
    };
    // Sends all fourteen fields with one replaced, so that a 400 can't come from a missing field.
    // The tested value is chosen first, also for ITEMS; otherwise ITEMS gets a valid row and the
    // rest "x". The std::string around "ITEMS" makes the comparison one of text, not of pointers.
    auto post = [&](const std::string& key, const std::string& value) {
        httplib::Params values;
        for (const char* k : {"emailToBilling", "emailToDelivery", "BILL_NAME", "BILL_ADRESS", "BILL_PROVINCE", "BILL_CITY",
                              "BILL_POSTAL", "SHIP_NAME", "SHIP_ADRESS", "SHIP_PROVINCE", "SHIP_CITY", "SHIP_POSTAL",
                              "ITEMS", "MAIL_ORDERER"})
            values.emplace(k, k == key ? value : k == std::string("ITEMS") ? row("Cratewise", "1") : "x");
        return BackendCalls::postForm(*server, "/requestPriceHandler", values, BackendCalls::cookie(session.refreshToken));
    };
    // One refused value per case; text is how the reply must begin. Strings with a NUL are built
    // with a length, 4 + 1 + 4 = 9 for "Bill\0town", or they would end at the NUL. In the 2^31
    // case the first row is valid and the second is not, so checking only the first row would let
    // it through.
    struct Refused {
        const char* what;
        std::string key, value, text;
    } refused[] = {
        {"NUL", "BILL_CITY", std::string("Bill\0town", 9), "The field BILL_CITY holds a control character"},
        {"escape", "SHIP_ADRESS", "Dock\x1b[2J", "The field SHIP_ADRESS holds a control character"},
        {"DEL", "BILL_NAME", "Jan\x7f", "The field BILL_NAME holds"},
        {"C1 next line", "SHIP_CITY", "Ship\xc2\x85ton", "The field SHIP_CITY holds"},
        {"right-to-left override", "ITEMS", row("Crate\xe2\x80\xaewise", "1"), "The field ITEMS holds a control character or a text-direction override."},
        {"isolate", "emailToBilling", "bill\xe2\x81\xa6@example.com", "The field emailToBilling holds"},
        {"amount 0", "ITEMS", row("Cratewise", "0"), "The field ITEMS holds an amount that is not a whole number from 1 to 2147483647."},
        {"amount 2^31", "ITEMS", row("Cratewise", "2") + row("Cratewise", "2147483648"), "The field ITEMS holds an amount"},
        {"5,000 digits", "ITEMS", row("Cratewise", std::string(5000, '9')), "The field ITEMS holds an amount"},
    };
    for (const auto& c : refused) {
        auto res = post(c.key, c.value);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, 400) << c.what;
        // rfind with position 0 tests only the start of the body, so it is a starts-with check.
        EXPECT_EQ(res->body.rfind(c.text, 0), 0u) << c.what << ": " << res->body;
    }

    auto mailsBefore = std::distance(std::filesystem::directory_iterator(server->data() / "outbox"), {});
    // "\r\n" has to become one space and not two, while a lone "\n", "\r" and tab each become one,
    // which gives "Dock 1 Hall B Gate 3 left".
    auto res = post("SHIP_ADRESS", "Dock 1\r\nHall B\nGate\r3\tleft");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    // 2147483647 is the largest amount taken, one below the refused 2147483648.
    auto ok = post("ITEMS", row("Cratewise", "2147483647"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200) << ok->body;
    std::string mails;
    // Joins every mail in the outbox, so the checks below need not know which file holds which
    // request. The search for NUL thereby covers the earlier tests' mails too.
    for (const auto& e : std::filesystem::directory_iterator(server->data() / "outbox")) mails += testing_support::readFile(e.path());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(server->data() / "outbox"), {}), mailsBefore + 2)
        << "refused requests make no mail";
    EXPECT_NE(mails.find("Dock 1 Hall B Gate 3 left"), std::string::npos);
    EXPECT_NE(mails.find("<td align='right'> 2147483647</td>"), std::string::npos);
    EXPECT_EQ(mails.find('\0'), std::string::npos);
}

// The same rules for the JSON basket request, the refusal naming the line's field.
TEST_F(PriceRequestTest, BasketRequestFieldsAreCleanedOrRefusedNamingTheField) {
    // Puts a valid line at index 0 and the tested line at index 1, so a refusal has to say
    // values[1]; one that always named the first line would fail.
    auto post = [&](const nlohmann::json& line) {
        return server->client()->Post("/requestprice/", BackendCalls::bearer(session.accessToken),
                                      nlohmann::json{{"values", {{{"text", "Lid"}, {"item", {{"name", "Lid"}}}, {"amount", 1},
                                                                  {"machineName", "Cratewise"}}, line}}}.dump(),
                                      "application/json");
    };
    // Each case copies this valid line and overwrites one member, which leaves that member as the
    // only reason for a refusal.
    nlohmann::json good = {{"text", "Lid"}, {"item", {{"name", "Lid"}}}, {"amount", 2}, {"machineName", "Cratewise"}};
    // Here member is the key to overwrite, and text the start of the expected refusal. The "item"
    // case replaces the whole object, and the refusal must name the nested item.name. The last two
    // amounts are about type: 1.5 is no whole number, and "3" is refused because it is text.
    struct Refused {
        const char* what;
        const char* member;
        nlohmann::json value;
        const char* text;
    } refused[] = {
        {"NUL in a name", "machineName", std::string("Crate\0wise", 10), "The field values[1].machineName holds a control character"},
        {"override in the part", "item", {{"name", "Lid\xe2\x80\xae"}}, "The field values[1].item.name holds"},
        {"amount 0", "amount", 0, "The field values[1].amount holds an amount"},
        {"amount 2^31", "amount", 2147483648LL, "The field values[1].amount holds an amount"},
        {"amount 1.5", "amount", 1.5, "The field values[1].amount holds an amount"},
        {"amount as text", "amount", "3", "The field values[1].amount holds an amount"},
    };
    for (const auto& c : refused) {
        nlohmann::json line = good;
        line[c.member] = c.value;
        auto res = post(line);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, 400) << c.what;
        // This endpoint wraps its refusal in JSON under "errors", whereas the price mail's refusal
        // is the plain body.
        EXPECT_EQ(nlohmann::json::parse(res->body, nullptr, false).value("errors", "").rfind(c.text, 0), 0u)
            << c.what << ": " << res->body;
    }
    // Written out as text because no C++ integer type holds 5,000 digits for the JSON library to
    // print. Only the status is checked, not the wording.
    auto huge = server->client()->Post("/requestprice/", BackendCalls::bearer(session.accessToken),
                                       R"({"values":[{"text":"Lid","amount":)" + std::string(5000, '9') + "}]}", "application/json");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->status, 400) << "a 5,000-digit amount";

    nlohmann::json broken = good;
    // The stored text differs from the sent one here: "Lid,\r\nleft" is kept as "Lid, left". A
    // body is stored byte for byte only when there is nothing in it to clean, as in
    // BasketRequestIsStoredAsSent.
    broken["text"] = "Lid,\r\nleft";
    auto res = post(broken);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
    testing_support::ServerDatabase db(*server);
    auto bodies = db.column("SELECT body FROM basket_requests WHERE id = ?",
                            {std::to_string(nlohmann::json::parse(res->body)["stored"].get<std::int64_t>())});
    ASSERT_EQ(bodies.size(), 1u);
    auto stored = nlohmann::json::parse(bodies[0]);
    EXPECT_EQ(stored["values"][1]["text"], "Lid, left");
}

}  // namespace
}  // namespace servertest
