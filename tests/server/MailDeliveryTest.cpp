// Mails delivered to a real SMTP server: a local sink (python3-aiosmtpd) that refuses the first
// mail and takes it on the retry.

#include "tests/server/BackendCalls.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace servertest {
using testing_support::ServerProcess;
using testing_support::TempFolder;
namespace {

std::string headerOf(const std::string& mail, const std::string& name) {
    auto at = mail.find(name + ": ");
    if (at == std::string::npos) return {};
    auto end = mail.find("\r\n", at);
    return mail.substr(at + name.size() + 2, end - at - name.size() - 2);
}

// The sink's mail NNN once it is there (waits up to 30 s); "" when it never came.
std::string awaitMail(const std::filesystem::path& folder, int n) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.eml", n);
    for (int i = 0; i < 300 && !std::filesystem::exists(folder / name); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return std::filesystem::exists(folder / name) ? testing_support::readFile(folder / name) : std::string();
}

}  // namespace

// A price request ends as a mail in the SMTP server: the first attempt refused (451), the retry
// taken, with the Message-ID of the outbox's copy; the outbox listing then says delivered. An
// activation mail goes to the new account's address.
TEST(MailDeliveryTest, AMailRefusedOnceIsDeliveredOnTheRetryWithItsMessageId) {
    TempFolder sinkFolder;
    // Debian's own interpreter, where python3-aiosmtpd is installed.
    testing_support::BackgroundProcess sink({"/usr/bin/python3", PV_SMTP_SINK, sinkFolder.path().string(), "1"});
    const std::string listening = sink.waitForLine("listening on");
    ASSERT_FALSE(listening.empty()) << sink.output();
    const std::string port = listening.substr(listening.rfind(' ') + 1);
    ServerProcess server({"--seed", "--smtp", "smtp://127.0.0.1:" + port, "--smtp-retry", "1"});

    auto session = BackendCalls::signIn(server, server.seedEmail(), server.seedPassword());
    ASSERT_EQ(session.status, 200);
    httplib::Params values;
    for (const char* k : {"emailToBilling", "emailToDelivery", "BILL_NAME", "BILL_ADRESS", "BILL_PROVINCE", "BILL_CITY",
                          "BILL_POSTAL", "SHIP_NAME", "SHIP_ADRESS", "SHIP_PROVINCE", "SHIP_CITY", "SHIP_POSTAL", "MAIL_ORDERER"})
        values.emplace(k, "x");
    values.emplace("ITEMS", "<tr><td>Cratewise</td><td>Hinge</td><td align='right'> 3</td></tr>");
    auto priced = BackendCalls::postForm(server, "/requestPriceHandler", values, BackendCalls::cookie(session.refreshToken));
    ASSERT_TRUE(priced);
    ASSERT_EQ(priced->status, 200) << priced->body;

    const std::string delivered = awaitMail(sinkFolder.path(), 1);
    ASSERT_FALSE(delivered.empty()) << "sink: " << sink.output() << "\nserver: " << server.stderrText();
    EXPECT_FALSE(sink.waitForLine("refused", std::chrono::seconds(5)).empty()) << "the first attempt was refused";
    EXPECT_FALSE(sink.waitForLine("accepted", std::chrono::seconds(5)).empty()) << "and the retry taken";
    EXPECT_EQ(headerOf(delivered, "X-Envelope-To"), "service-desk@partsview.test");
    EXPECT_EQ(headerOf(delivered, "Subject"), "Price request from " + server.seedEmail());
    EXPECT_NE(delivered.find("<td align='right'> 3</td>"), std::string::npos);
    std::string kept;
    for (const auto& e : std::filesystem::directory_iterator(server.data() / "outbox"))
        if (e.path().filename().string().ends_with("-price-request.eml")) kept = testing_support::readFile(e.path());
    ASSERT_FALSE(headerOf(kept, "Message-ID").empty());
    EXPECT_EQ(headerOf(delivered, "Message-ID"), headerOf(kept, "Message-ID"));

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
    auto registered = BackendCalls::postForm(server, "/register", reg);
    ASSERT_TRUE(registered);
    ASSERT_EQ(registered->body, "1");
    const std::string activation = awaitMail(sinkFolder.path(), 2);
    ASSERT_FALSE(activation.empty()) << sink.output();
    EXPECT_EQ(headerOf(activation, "X-Envelope-To"), "new.dealer@example.com");
    EXPECT_NE(activation.find("/activate?token="), std::string::npos);
}

}  // namespace servertest
