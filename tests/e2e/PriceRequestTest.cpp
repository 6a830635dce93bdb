// Asking for a price through the partsview program against the reference back end: parts picked
// on the demo machine, then the basket sent both ways, ending in the server's database and outbox.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "engine/platform/SecretStore.h"
#include "tests/e2e/AppRun.h"
#include "tests/support/BalancerProcess.h"
#include "tests/support/ServerRecords.h"
#include "tests/support/SmtpSink.h"

using testing_support::ServerProcess;
using testing_support::ServerRecords;
using testing_support::TempFolder;

namespace {

// Signed in, the seeded "Cratewise" opened from the machine list, two parts picked and one of
// them added twice, then the basket scene.
std::string basketFilledScript(const ServerProcess& server) {
    return "type InputEmail " + server.seedEmail() + "\ntype InputPassword " + server.seedPassword() +
           "\ntap LoginButton\nwait 0.5\nexpect-log [ScenesManager] Changing to scene: Menu\n"
           "tap Machine\nwait 1\ntap MachinePanel\nwait 3\n"
           "expect-log [RuntimeController][ReloadMachine] loaded latest memento\n"
           "tap-part CW-1000 Frame\nframes 5\ntap AddToBasket\nframes 2\n"
           "tap-part CW-2000 Conveyor\nframes 5\ntap AddToBasket\nframes 2\n"
           "tap-part CW-1000 Frame\nframes 5\ntap AddToBasket\nframes 2\n"
           "tap BasketButton\nwait 0.5\nexpect-log [ScenesManager] Changing to scene: basket\n";
}

class PriceRequestFlow : public ::testing::Test {
protected:
    PriceRequestFlow() {
        for (const char* f : {"General_cratewise.glb", "iOS_cratewise.glb"})
            std::filesystem::copy_file(std::filesystem::path(PARTSVIEW_DEMO_BUNDLES) / f, server.bundles() / "demo" / f,
                                       std::filesystem::copy_options::overwrite_existing);
    }
    ServerProcess server;
    TempFolder folder;
    AppRun app{server, folder.path() / "data"};
};

TEST_F(PriceRequestFlow, BasketRequestReachesTheBackEndWithBothLinesAndTheirAmounts) {
    auto run = app.script(basketFilledScript(server) +
                          "tap RequestButton\nwait 1\n"
                          "expect Notification/Image/Text Your request has been sent to Varnel!\n"
                          "expect NoItems/Title Your basket is empty\n"
                          "wait 3.1\nexpect-log [InputHandler:Basket] Called GoPrevScene\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto stored = ServerRecords::basketRequests(server);
    ASSERT_EQ(stored.size(), 1u);
    auto body = nlohmann::json::parse(stored.back());
    std::map<std::string, int> amounts;
    for (const auto& line : body["values"]) {
        amounts[line["text"]] = line["amount"];
        EXPECT_EQ(line["machineName"], "Cratewise");
        EXPECT_EQ(line["item"]["name"], line["text"]);
    }
    EXPECT_EQ(amounts, (std::map<std::string, int>{{"CW-1000 Frame", 2}, {"CW-2000 Conveyor", 1}}));
}

TEST_F(PriceRequestFlow, RequestFormSendsTheMailWithBothRowsThenTheBasketIsEmptyAndTheMenuFollows) {
    // The form opens with the seeded addresses; the mail goes out; the basket scene opens empty
    // and the menu follows 3 s later.
    auto run = app.script(basketFilledScript(server) +
                          "tap RequestForm\nwait 0.5\nexpect bAddress Industrieweg 12\nexpect dCity Utrecht\n"
                          "tap SubmitButton\nwait 1\nexpect-log [EmailHandler] Sent an email!\n"
                          "expect-log [ScenesManager] Changing to scene: basket\n"
                          "expect NoItems/Title Your basket is empty\n"
                          "expect Notification/Image/Text Your request has been sent. The service desk will answer by e-mail.\n"
                          "wait 3.1\nexpect AppName PartsView\n");  // the menu's title
    ASSERT_EQ(run.exitCode, 0) << run.output;
    auto mails = ServerRecords::priceMails(server);
    ASSERT_EQ(mails.size(), 1u);
    const std::string mail = testing_support::readFile(mails[0]);
    EXPECT_NE(mail.find("<tr><td>Cratewise</td><td>CW-1000 Frame</td><td align='right'> 2</td></tr>"), std::string::npos) << mail;
    EXPECT_NE(mail.find("<tr><td>Cratewise</td><td>CW-2000 Conveyor</td><td align='right'> 1</td></tr>"), std::string::npos);
    EXPECT_NE(mail.find("Industrieweg 12"), std::string::npos);
    EXPECT_NE(mail.find("Requested by " + server.seedEmail()), std::string::npos);

    // The server lists the mail.
    auto listed = testing_support::runProcess({PARTSVIEW_SERVER_BINARY, "--outbox", "--data", server.data().string()},
                                              std::chrono::seconds(30));
    EXPECT_EQ(listed.exitCode, 0);
    EXPECT_NE(listed.output.find(mails[0].filename().string()), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("1 mail in"), std::string::npos);

    // The whole flow (sign-in, saved addresses, layout, mail) leaves none of the user's data in
    // the app's log (file and stderr) or the server's: no address, e-mail, password or token.
    const std::string logs[] = {testing_support::readFile(app.data() / "partsview.log"), run.output, server.stderrText()};
    std::vector<std::string> personal = {server.seedEmail(), server.seedPassword(), "workshop@partsview.test"};
    for (const char* piece : {"Industrieweg 12", "1234 AB", "Amsterdam", "Werkplaatsstraat 3", "3511 CD", "Utrecht"})
        personal.emplace_back(piece);
    // The tokens the app holds at the end, from its store (their values are kept encrypted).
    engine::SecretStore secrets(app.data() / ".credential-key", false);
    for (const char* file : {"bearer.txt", "token.txt"}) {
        auto token = secrets.unprotect(app.value(file));
        ASSERT_TRUE(token && token->size() > 16) << file;
        personal.push_back(*token);
    }
    for (const std::string& log : logs) {
        ASSERT_FALSE(log.empty());
        for (const std::string& p : personal) EXPECT_EQ(log.find(p), std::string::npos) << "\"" << p << "\" is logged";
    }
}

TEST_F(PriceRequestFlow, TextTypedAfterPressingAnyFieldLandsInThatFieldAndInTheMailAndTheSavedAddresses) {
    // Pressing a field ends the editing of the one before: the focus must stay where the user
    // pressed. Every field is pressed and typed into, top to bottom, then bottom to top, so each
    // neighbour is left for the next in both directions.
    struct Field { const char* name; std::string seeded; };
    const std::vector<Field> fields = {
        {"bAddress", "Industrieweg 12"}, {"bPostalCode", "1234 AB"}, {"bCity", "Amsterdam"},
        {"bCountry", "Netherlands"}, {"bMail", server.seedEmail()}, {"dAddress", "Werkplaatsstraat 3"},
        {"dPostalCode", "3511 CD"}, {"dCity", "Utrecht"}, {"dCountry", "Netherlands"},
        {"dMail", "workshop@partsview.test"}};
    std::vector<std::string> expected;
    std::string steps = "tap RequestForm\nwait 0.5\nexpect dCity Utrecht\n";
    for (std::size_t i = 0; i < fields.size(); ++i)
        steps += std::string("type ") + fields[i].name + " D" + char('a' + i) + "\n";
    for (std::size_t i = fields.size(); i-- > 0;)
        steps += std::string("type ") + fields[i].name + " U" + char('a' + i) + "\n";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string v = fields[i].seeded + "D" + char('a' + i) + "U" + char('a' + i);
        expected.push_back(v);
        steps += std::string("expect ") + fields[i].name + " " + v + "\n";
    }
    steps += "tap SubmitButton\nwait 1\nexpect-log [EmailHandler] Sent an email!\n";
    // A screen tall enough for the whole form: every field is pressed where it shows.
    auto run = app.script(basketFilledScript(server) + steps, {"--screen", "1080x2400"});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    auto mails = ServerRecords::priceMails(server);
    ASSERT_EQ(mails.size(), 1u);
    const std::string mail = testing_support::readFile(mails[0]);
    for (const auto& v : expected) EXPECT_NE(mail.find(v), std::string::npos) << v << "\n" << mail;
    // The saved addresses, in the form's key order: address, postal code, city, country, e-mail.
    auto saved = ServerRecords::savedAddresses(server);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], expected);
}

// The deployment beyond one machine: HAProxy (deploy/haproxy.cfg) in front of three instances on
// one store (one data folder; on the PostgreSQL suite one database), each handing its mails to
// the service desk's SMTP server (a local aiosmtpd sink).
class BalancedPriceRequest : public ::testing::Test {
protected:
    BalancedPriceRequest() {
        for (std::size_t i = 0; i < 3; ++i) {
            std::vector<std::string> args = {"--port", std::to_string(ports[i]), "--smtp", sink.url(), "--smtp-retry", "1"};
            // The first makes the certificate, the schema and the seed accounts; the others share them.
            if (i == 0) args.push_back("--seed");
            instances.push_back(std::make_unique<ServerProcess>(args, serverFolder.path() / "data"));
            for (const char* f : {"General_cratewise.glb", "iOS_cratewise.glb"})
                std::filesystem::copy_file(std::filesystem::path(PARTSVIEW_DEMO_BUNDLES) / f, instances.back()->bundles() / "demo" / f,
                                           std::filesystem::copy_options::overwrite_existing);
        }
    }
    testing_support::SmtpSink sink;
    TempFolder serverFolder;
    std::vector<int> ports = {testing_support::BalancerProcess::freePort(), testing_support::BalancerProcess::freePort(),
                              testing_support::BalancerProcess::freePort()};
    std::vector<std::unique_ptr<ServerProcess>> instances;
    testing_support::BalancerProcess balancer{ports};
    TempFolder appFolder;
};

// Made in the app through the balancer, the price request ends as one mail at the service desk's
// SMTP server, with the Message-ID of the copy in the outbox.
TEST_F(BalancedPriceRequest, APriceRequestMadeThroughTheBalancerArrivesAtTheServiceDeskOnceWithItsMessageId) {
    ASSERT_FALSE(sink.url().empty()) << sink.output();
    ASSERT_TRUE(balancer.waitUntilServing(instances[0]->caFile())) << balancer.output();
    AppRun app(*instances[0], appFolder.path() / "data", balancer.origin());
    auto run = app.script(basketFilledScript(*instances[0]) +
                          "tap RequestForm\nwait 0.5\nexpect bAddress Industrieweg 12\n"
                          "tap SubmitButton\nwait 1\nexpect-log [EmailHandler] Sent an email!\n"
                          "expect NoItems/Title Your basket is empty\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    const std::string mail = sink.awaitMail(1);
    ASSERT_FALSE(mail.empty()) << "sink: " << sink.output();
    using testing_support::SmtpSink;
    EXPECT_EQ(SmtpSink::header(mail, "X-Envelope-To"), "service-desk@partsview.test");
    EXPECT_EQ(SmtpSink::header(mail, "Subject"), "Price request from " + instances[0]->seedEmail());
    EXPECT_NE(mail.find("<tr><td>Cratewise</td><td>CW-1000 Frame</td><td align='right'> 2</td></tr>"), std::string::npos) << mail;
    EXPECT_NE(mail.find("<tr><td>Cratewise</td><td>CW-2000 Conveyor</td><td align='right'> 1</td></tr>"), std::string::npos);
    auto kept = ServerRecords::priceMails(*instances[0]);
    ASSERT_EQ(kept.size(), 1u);
    const std::string messageId = SmtpSink::header(testing_support::readFile(kept[0]), "Message-ID");
    ASSERT_FALSE(messageId.empty());
    EXPECT_EQ(SmtpSink::header(mail, "Message-ID"), messageId);
    // Three instances watch the one queue: the mail goes out once.
    EXPECT_EQ(sink.awaitMail(2, std::chrono::seconds(3)), "") << "a second mail: " << sink.output();
}

}  // namespace

namespace {

// A session kept from an earlier run with `lines` basket lines, opened on the basket scene.
void keepBasketOf(const AppRun& app, int lines, std::size_t nameLength = 0) {
    nlohmann::json basket = nlohmann::json::array();
    for (int i = 0; i < lines; ++i) {
        const std::string part = "CW-" + std::to_string(10000 + i) + " Bracket";
        // Long shown names as CAD exports give them, so that fewer lines fill a request.
        std::string text = part;
        while (text.size() < nameLength) text += " for guide rail assembly";
        basket.push_back({{"machine", "Cratewise"}, {"part", part}, {"text", text}, {"amount", 1 + i % 3}});
    }
    std::filesystem::create_directories(app.data());
    std::ofstream(app.data() / "session.json") << nlohmann::json{{"scene", "basket"}, {"basket", basket}}.dump();
}

}  // namespace

// A basket of 10,000 lines with long names (over 8 MiB as a mail) is more than the service desk
// takes in one mail (past its limit the
// back end answers 413, which the form called a connection problem, so the user retried for ever). The form
// now says to split it, sends nothing, logs no "sent", and the basket keeps every line.
TEST_F(PriceRequestFlow, ABasketTooLargeForOneMailIsNotSentAndTheFormSaysToSplitIt) {
    keepBasketOf(app, 10000, 900);
    auto run = app.script("type InputEmail " + server.seedEmail() + "\ntype InputPassword " + server.seedPassword() +
                              "\ntap LoginButton\nwait 0.5\nexpect-log [ScenesManager] Changing to scene: Menu\n"
                              "tap Basket\nwait 0.5\ntap RequestForm\nwait 0.5\nexpect bAddress Industrieweg 12\n"
                              "tap SubmitButton\nwait 1\n"
                              "expect Canvas/Notification/Text Your basket is too large for one request: split it\n"
                              "expect-log more than the 8388608 the back end takes in one request; nothing was sent.\n"
                              // Still the whole basket: a second try says the same.
                              "tap SubmitButton\nwait 1\n"
                              "expect Canvas/Notification/Text Your basket is too large for one request: split it\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[EmailHandler] Sent an email!"), std::string::npos);
    EXPECT_TRUE(ServerRecords::priceMails(server).empty());
}
