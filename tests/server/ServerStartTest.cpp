/*
 * Starts real server processes and checks what they set up and promise from outside: the seed
 * file, the certificate, the accepted TLS versions, the fixed pages, the request log and the
 * refusal of bad options. Unlike a suite with a shared server, these tests start their own,
 * because they look at start-up, restart, exit code or the complete log. Server objects are scoped
 * so that a process is gone before its data folder is reused.
 */
#include "tests/server/BackendCalls.h"
#include "tests/support/ServerProcess.h"
#include "tests/server/TlsProbe.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace servertest {
using testing_support::ServerProcess;
using testing_support::TempFolder;
namespace {

TEST(ServerStartTest, SeedFileHoldsASignInThatIsRandomPerDataFolder) {
    // Two servers with separate data folders show which seed values are fixed and which are drawn
    // anew.
    ServerProcess a;
    ServerProcess b;
    ASSERT_TRUE(std::filesystem::exists(a.data() / "seed.json"));
    auto perms = std::filesystem::status(a.data() / "seed.json").permissions();
    // Masking with all group and other bits must leave nothing, so the owner alone can have rights
    // on the file that holds the passwords.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    EXPECT_EQ(a.seedEmail(), b.seedEmail());
    EXPECT_NE(a.seedPassword(), b.seedPassword());
    // The argument true selects a second seeded account, whose password must differ from the first
    // one's.
    EXPECT_NE(a.seedPassword(true), a.seedPassword());
    // The start lines name the account and where its password is, never the password.
    EXPECT_NE(a.startLine().find(a.seedEmail()), std::string::npos);
    EXPECT_EQ(a.startLine().find(a.seedPassword()), std::string::npos);
    EXPECT_EQ(BackendCalls::signIn(a, a.seedEmail(), a.seedPassword()).status, 200);
    EXPECT_EQ(BackendCalls::signIn(a, a.seedEmail(true), a.seedPassword(true)).status, 200);
    // Zero shows that the server ended by itself in an orderly way when asked to stop.
    EXPECT_EQ(a.stop(), 0);
}

TEST(ServerStartTest, RestartKeepsTheCertificateAndTheSeedSignIn) {
    // Declared before both servers, so it is destroyed after them and the folder outlives the
    // processes that use it.
    TempFolder keep;
    auto data = keep.path() / "data";
    std::string ca, password;
    {
        // The inner scope destroys this server before the second one starts on the same folder.
        // What must survive the restart is copied out first.
        ServerProcess first({"--seed"}, data);
        ca = testing_support::readFile(first.caFile());
        password = first.seedPassword();
    }
    ServerProcess second({"--seed"}, data);
    // An unchanged CA file means that clients which already trust it can still connect after a
    // restart.
    EXPECT_EQ(testing_support::readFile(second.caFile()), ca);
    EXPECT_EQ(second.seedPassword(), password);
    EXPECT_EQ(BackendCalls::signIn(second, second.seedEmail(), password).status, 200);
}

TEST(ServerStartTest, CertificateVerifiesForTheAddressAndLocalhostAgainstCaPem) {
    // The explicit empty list leaves out --seed, as no account is needed here.
    ServerProcess server(std::vector<std::string>{});
    // Both names lead to the same server, but the certificate is checked against the name the
    // client asked for, so it has to cover the two of them.
    for (const char* host : {"127.0.0.1", "localhost"}) {
        auto res = server.client(host)->Get("/forgot-password");
        ASSERT_TRUE(res) << host << ": " << httplib::to_string(res.error());
        EXPECT_EQ(res->status, 200);
    }
    // Without DATA/ca.pem the certificate is not trusted.
    httplib::SSLClient stranger("127.0.0.1", server.port());
    stranger.enable_server_certificate_verification(true);
    stranger.set_ca_cert_path("/nonexistent-ca.pem");
    EXPECT_FALSE(stranger.Get("/forgot-password"));
}

TEST(ServerStartTest, RefusesTls11AndSpeaksTls12) {
    // Without the system's OpenSSL policy (Debian's already asks for TLS 1.2), so that the
    // refusal shown is the server's own setting.
    TempFolder conf;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the server reads it.
    std::ofstream(conf.path() / "openssl.cnf") << "# empty\n";
    ::setenv("OPENSSL_CONF", (conf.path() / "openssl.cnf").c_str(), 1);
    // A process receives its environment when it starts, so the variable has to be set before this
    // line and can be removed right after it.
    ServerProcess server(std::vector<std::string>{});
    ::unsetenv("OPENSSL_CONF");
    auto old = TlsProbe::handshake(server.port(), TLS1_1_VERSION);
    EXPECT_FALSE(old.connected);
    // The server's protocol-version alert, not a local refusal to offer TLS 1.1.
    EXPECT_EQ(old.reason, SSL_R_TLSV1_ALERT_PROTOCOL_VERSION) << old.error;
    // The same probe one version higher must succeed, which shows that the refusal above concerned
    // the version and not the connection.
    EXPECT_TRUE(TlsProbe::handshake(server.port(), TLS1_2_VERSION).connected);
}

TEST(ServerStartTest, ServesTheForgotPasswordPageAndAPrivacyPdf) {
    ServerProcess server(std::vector<std::string>{});
    auto client = server.client();
    auto page = client->Get("/forgot-password");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // A search rather than an exact comparison, because a charset may follow the media type.
    EXPECT_NE(page->get_header_value("Content-Type").find("text/html"), std::string::npos);
    auto pdf = client->Get("/SecurityAndPrivacy.pdf");
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->status, 200);
    EXPECT_EQ(pdf->get_header_value("Content-Type"), "application/pdf");
    // The start marker, the cross-reference keyword and the six closing characters together show
    // that the PDF arrived whole, not cut short.
    EXPECT_EQ(pdf->body.rfind("%PDF-1.4\n", 0), 0u);
    EXPECT_NE(pdf->body.find("startxref"), std::string::npos);
    EXPECT_EQ(pdf->body.substr(pdf->body.size() - 6), "%%EOF\n");
}

TEST(ServerStartTest, LogsEachRequestWithoutSecrets) {
    ServerProcess server;
    auto signIn = BackendCalls::signIn(server, server.seedEmail(), server.seedPassword());
    ASSERT_EQ(signIn.status, 200);
    auto renewed = BackendCalls::renew(server, signIn.refreshToken);
    ASSERT_EQ(renewed.status, 200);
    // The reply does not matter; the request is there to send a password that the log must not
    // repeat.
    BackendCalls::postForm(server, "/register", {{"email", "x@example.com"}, {"password", "Secret123"}});
    // The server is stopped before its log is read, so that no line is still to come.
    server.stop();
    std::string log = server.stderrText();
    EXPECT_NE(log.find("[request] POST /login 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("[request] POST /login/refresh 200 "), std::string::npos) << log;
    EXPECT_NE(log.find(" ms\n"), std::string::npos);
    // An empty string is found at position 0, so a token that was never received would fail this
    // check rather than slip through it.
    for (const std::string& secret : {server.seedPassword(), signIn.accessToken, signIn.refreshToken,
                                      renewed.accessToken, renewed.refreshToken, std::string("Secret123")}) {
        EXPECT_EQ(log.find(secret), std::string::npos);
    }
}

TEST(ServerStartTest, RejectsBadOptions) {
    // The first element spells out its type because the list's element type is deduced from it.
    // The cases are a port above 65535, an unknown option and an option without its value.
    for (std::vector<std::string> args : {std::vector<std::string>{"--port", "70000"}, {"--bogus"}, {"--data"}}) {
        EXPECT_THROW(ServerProcess server(args), std::runtime_error) << args[0];
    }
}

}  // namespace
}  // namespace servertest
