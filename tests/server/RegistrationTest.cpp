/*
 * Takes a running server through sign-up: a registration form is posted, the activation link is
 * read from a mail in the server's outbox folder, and fetching that link makes the sign-in work.
 * The register call answers in plain text, "1" for success or else problem texts separated by |,
 * so the tests of refused forms split the reply and count its pieces. One server process serves
 * the whole suite and keeps the accounts that tests create, so a test that must succeed needs an
 * address no other test registers.
 */
#include "tests/server/BackendCalls.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <sstream>

namespace servertest {
using testing_support::ServerProcess;
using testing_support::TempFolder;
namespace {

// Compared as a whole with the reply's "errors" value, so any change in the server's wording fails
// the sign-in check here.
constexpr const char* kWrongCredentials = "de email of het wachtwoord is niet correct";
constexpr const char* kPassword = "Welkom123";

// A complete form that the server accepts as it stands for a new address. Tests derive their
// faulty forms from it by changing single fields, so a refusal can be traced to the field that was
// changed.
httplib::Params registration(const std::string& email) {
    return {{"email", email},        {"name", "Jan Smit"},   {"password", kPassword},
            {"confirmPassword", kPassword}, {"company", "Smit BV"}, {"newsletter", "1"},
            {"phone", "+31201234567"}, {"address", "Dorpsstraat 1"}, {"postcode", "1234 AB"},
            {"country", "Nederland"}, {"city", "Utrecht"}, {"os", "Android 14"},
            {"model", "Pixel 8"},     {"MAC", "device-1234"}};
}

httplib::Params without(httplib::Params form, const std::string& key) {
    form.erase(key);
    return form;
}

// Params is a multimap, so emplace alone would leave the old value beside the new one and the form
// would send the key twice. The form is taken by value, which lets calls be nested.
httplib::Params with(httplib::Params form, const std::string& key, const std::string& value) {
    form.erase(key);
    form.emplace(key, value);
    return form;
}

// Splits at each |, so "a|b" gives two pieces. An empty reply gives none, and a | at the very end
// adds no empty piece, because getline finds nothing more to read.
std::vector<std::string> pieces(const std::string& reply) {
    std::vector<std::string> out;
    std::stringstream s(reply);
    std::string piece;
    while (std::getline(s, piece, '|')) out.push_back(piece);
    return out;
}

// The server is made before the first test and deleted after the last one, so the tests share its
// accounts and outbox.
class RegistrationTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new ServerProcess(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    static std::string registerReply(const httplib::Params& form) {
        auto res = BackendCalls::postForm(*server, "/register", form);
        return res ? res->body : "<no reply>";
    }

    // The activation link of the mail in the outbox that went to `email`.
    static std::string activationLink(const std::string& email) {
        static const std::regex link(R"(https://127\.0\.0\.1:\d+/activate\?token=[A-Za-z0-9_-]+)");
        for (const auto& entry : std::filesystem::directory_iterator(server->data() / "outbox")) {
            std::ifstream in(entry.path());
            std::ostringstream s;
            s << in.rdbuf();
            std::string mail = s.str();
            std::smatch m;
            // The line end after the address makes the match exact: without it, a mail to a longer
            // address that starts with the same text would match too. Files come in no particular
            // order, which is harmless while an address has one activation mail.
            if (mail.find("To: " + email + "\r\n") != std::string::npos && std::regex_search(mail, m, link)) {
                return m.str();
            }
        }
        return {};
    }

    static inline ServerProcess* server = nullptr;
};

TEST_F(RegistrationTest, NewAccountSignsInOnlyAfterActivation) {
    const std::string email = "jan.smit@example.com";
    EXPECT_EQ(registerReply(registration(email)), "1");

    // Before activation the right password must give the same text as a wrong one, and no access
    // token.
    auto early = BackendCalls::signIn(*server, email, kPassword);
    EXPECT_EQ(nlohmann::json::parse(early.body).value("errors", ""), kWrongCredentials);
    EXPECT_TRUE(early.accessToken.empty());

    std::string link = activationLink(email);
    ASSERT_FALSE(link.empty()) << "no activation mail in the outbox";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It also makes sure that cutting off the origin below leaves a path the client can request.
    ASSERT_EQ(link.rfind(server->origin() + "/activate?token=", 0), 0u) << link;
    auto client = server->client();
    auto activated = client->Get(link.substr(server->origin().size()).c_str());
    ASSERT_TRUE(activated);
    EXPECT_EQ(activated->status, 200);

    auto signIn = BackendCalls::signIn(*server, email, kPassword);
    EXPECT_EQ(signIn.status, 200) << signIn.body;
    EXPECT_FALSE(signIn.accessToken.empty());

    // A link works once.
    auto again = client->Get(link.substr(server->origin().size()).c_str());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 400);
}

TEST_F(RegistrationTest, UnknownActivationTokensAreRefused) {
    auto client = server->client();
    // A token that was never issued, an empty token and no token parameter at all must end in the
    // same status.
    for (const char* path : {"/activate?token=nonsense", "/activate?token=", "/activate"}) {
        auto res = client->Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 400) << path;
    }
}

TEST_F(RegistrationTest, TakenAddressNamesEmailInItsPiece) {
    // The seeded account already owns this address, so the otherwise valid form has one problem
    // and the reply one piece.
    std::string reply = registerReply(registration(server->seedEmail()));
    auto p = pieces(reply);
    ASSERT_EQ(p.size(), 1u) << reply;
    EXPECT_NE(p[0].find("email"), std::string::npos);
    EXPECT_NE(p[0].find("<br>"), std::string::npos);
    // Upper case is the same address.
    EXPECT_NE(registerReply(registration("DEMO@partsview.test")).find("email"), std::string::npos);
}

TEST_F(RegistrationTest, MalformedAddressesAreRefusedWithAnEmailPiece) {
    // The address containing | also guards the reply format: if it were echoed unchanged, the
    // split would give two pieces. The last one carries a line break followed by what would be a
    // second mail header.
    for (const char* email : {"plainaddress", "a@b", "a b@example.com", "a|b@example.com", "@example.com",
                              "a@-example.com", "a@example..com", "a@example.com\r\nBcc: x@y.z"}) {
        std::string reply = registerReply(registration(email));
        EXPECT_NE(reply, "1") << email;
        auto p = pieces(reply);
        ASSERT_EQ(p.size(), 1u) << email << ": " << reply;
        EXPECT_NE(p[0].find("email"), std::string::npos) << email;
        EXPECT_NE(p[0].find("<br>"), std::string::npos) << email;
    }
}

TEST_F(RegistrationTest, OtherProblemsArePiecesWithoutEmail) {
    struct Case {
        const char* what;
        httplib::Params form;
    };
    // Each form has exactly one problem. The weak password is therefore set in both password
    // fields, since changing one alone would add a mismatch and a second piece.
    std::vector<Case> cases = {
        {"passwords differ", with(registration("p1@example.com"), "confirmPassword", "Welkom124")},
        {"weak password", with(with(registration("p2@example.com"), "password", "welkom"), "confirmPassword", "welkom")},
        {"name empty", with(registration("p3@example.com"), "name", "")},
        {"city missing", without(registration("p4@example.com"), "city")},
    };
    for (const auto& c : cases) {
        std::string reply = registerReply(c.form);
        auto p = pieces(reply);
        ASSERT_EQ(p.size(), 1u) << c.what << ": " << reply;
        // The word "email" marks a problem with the address, so it must be absent when the address
        // is fine.
        EXPECT_EQ(p[0].find("email"), std::string::npos) << c.what << ": " << reply;
        EXPECT_NE(p[0].find("<br>"), std::string::npos) << c.what;
    }
}

TEST_F(RegistrationTest, SeveralProblemsComeAsSeveralPieces) {
    // Three separate problems: a malformed address, an empty name, and a confirmation "Other123"
    // that differs from "Welkom123". The server must report them together rather than stop at the
    // first.
    auto form = with(with(registration("bad-address"), "name", ""), "confirmPassword", "Other123");
    auto p = pieces(registerReply(form));
    ASSERT_EQ(p.size(), 3u);
    int emailPieces = 0;
    // The comparison is evaluated before the addition and counts as 0 or 1, so the sum is the
    // number of pieces that mention the address.
    for (const auto& piece : p) emailPieces += piece.find("email") != std::string::npos;
    EXPECT_EQ(emailPieces, 1);
}

TEST_F(RegistrationTest, EmptyOptionalValuesAreAccepted) {
    // The keys are still sent, with empty values, which is a different case from leaving them out.
    auto form = with(with(with(registration("optional@example.com"), "newsletter", ""), "phone", ""), "MAC", "");
    EXPECT_EQ(registerReply(form), "1");
}

}  // namespace
}  // namespace servertest
