// Mails delivered to a real SMTP server: a local sink (python3-aiosmtpd) that refuses the first
// mail and takes it on the retry.

#include "tests/server/BackendCalls.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/SmtpSink.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace servertest {
using testing_support::ServerProcess;
using testing_support::SmtpSink;
// A price request ends as a mail in the SMTP server: the first attempt refused (451), the retry
// taken, with the Message-ID of the outbox's copy; the outbox listing then says delivered. An
// activation mail goes to the new account's address.
TEST(MailDeliveryTest, AMailRefusedOnceIsDeliveredOnTheRetryWithItsMessageId) {
    // The 1 goes with the single refusal and the single retry the test looks for in the sink's
    // output below.
    testing_support::SmtpSink sink(1);
    ASSERT_FALSE(sink.url().empty()) << sink.output();
    // The sink has to exist first, because its URL is an argument of the server. Declared after
    // the sink, the server is also destroyed before it, so the sink is there for the server's
    // whole life.
    ServerProcess server({"--seed", "--smtp", sink.url(), "--smtp-retry", "1"});

    auto session = BackendCalls::signIn(server, server.seedEmail(), server.seedPassword());
    ASSERT_EQ(session.status, 200);
    httplib::Params values;
    // These thirteen fields only have to be present, so each gets "x". ITEMS is left out of the
    // list and added after it with a real table row; the parameters are a multimap, so naming it
    // in both places would send it twice.
    for (const char* k : {"emailToBilling", "emailToDelivery", "BILL_NAME", "BILL_ADRESS", "BILL_PROVINCE", "BILL_CITY",
                          "BILL_POSTAL", "SHIP_NAME", "SHIP_ADRESS", "SHIP_PROVINCE", "SHIP_CITY", "SHIP_POSTAL", "MAIL_ORDERER"})
        values.emplace(k, "x");
    values.emplace("ITEMS", "<tr><td>Cratewise</td><td>Hinge</td><td align='right'> 3</td></tr>");
    auto priced = BackendCalls::postForm(server, "/requestPriceHandler", values, BackendCalls::cookie(session.refreshToken));
    ASSERT_TRUE(priced);
    ASSERT_EQ(priced->status, 200) << priced->body;

    // An empty string means that no mail came; the output of both processes is then printed, since
    // either side can be the cause.
    const std::string delivered = sink.awaitMail(1);
    ASSERT_FALSE(delivered.empty()) << "sink: " << sink.output() << "\nserver: " << server.stderrText();
    EXPECT_FALSE(sink.waitForLine("refused", std::chrono::seconds(5)).empty()) << "the first attempt was refused";
    EXPECT_FALSE(sink.waitForLine("accepted", std::chrono::seconds(5)).empty()) << "and the retry taken";
    EXPECT_EQ(SmtpSink::header(delivered, "X-Envelope-To"), "service-desk@partsview.test");
    EXPECT_EQ(SmtpSink::header(delivered, "Subject"), "Price request from " + server.seedEmail());
    EXPECT_NE(delivered.find("<td align='right'> 3</td>"), std::string::npos);
    // The outbox's copy is found by the end of its file name. If nothing matches, kept stays empty
    // and the Message-ID assertion below stops the test.
    std::string kept;
    for (const auto& e : std::filesystem::directory_iterator(server.data() / "outbox"))
        if (e.path().filename().string().ends_with("-price-request.eml")) kept = testing_support::readFile(e.path());
    // Checked before the comparison, since two empty values would compare equal and prove nothing.
    ASSERT_FALSE(SmtpSink::header(kept, "Message-ID").empty());
    EXPECT_EQ(SmtpSink::header(delivered, "Message-ID"), SmtpSink::header(kept, "Message-ID"));

    // The listing comes from a second run of the server binary on the same data folder, while the
    // first server is still up. The database address is passed on only when the server has one.
    std::vector<std::string> list = {PV_SERVER_BINARY, "--outbox", "--data", server.data().string()};
    if (!server.databaseAddress().empty()) list.insert(list.end(), {"--database", server.databaseAddress()});
    auto listing = testing_support::runProcess(list, std::chrono::seconds(30));
    EXPECT_EQ(listing.exitCode, 0) << listing.output;
    EXPECT_NE(listing.output.find("service-desk@partsview.test\tPrice request from " + server.seedEmail() + "\tdelivered\t20"),
              std::string::npos)
        << listing.output;

    httplib::Params reg = {{"email", "new.dealer@example.com"}, {"name", "New Dealer"}, {"password", "Welkom123"},
                           {"confirmPassword", "Welkom123"}, {"company", "Dealer"}, {"newsletter", "0"},
                           {"phone", "+31201234567"}, {"address", "Street 1"}, {"postcode", "1234 AB"},
                           {"country", "NL"}, {"city", "Utrecht"}, {"os", "Linux"}, {"model", "PC"}, {"MAC", "x"}};
    // This endpoint's success is read from the body "1".
    auto registered = BackendCalls::postForm(server, "/register", reg);
    ASSERT_TRUE(registered);
    ASSERT_EQ(registered->body, "1");
    // The price mail was number 1, so the activation mail is number 2 in the same sink.
    const std::string activation = sink.awaitMail(2);
    ASSERT_FALSE(activation.empty()) << sink.output();
    EXPECT_EQ(SmtpSink::header(activation, "X-Envelope-To"), "new.dealer@example.com");
    EXPECT_NE(activation.find("/activate?token="), std::string::npos);
}

}  // namespace servertest
