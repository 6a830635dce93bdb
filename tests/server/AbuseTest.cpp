// The back end under load and abuse, over loopback only: every loop here is bounded in count
// and time and ends by itself.

#include "tests/server/BackendCalls.h"
#include "tests/server/TlsProbe.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <thread>
#include <vector>

namespace servertest {
using testing_support::ServerProcess;
using testing_support::TempFolder;
namespace {

using Clock = std::chrono::steady_clock;

int connectTo(int port) { return TlsProbe::connectLoopback(port); }

// True once the server has closed the connection (a read sees the end, or an error).
bool closedByServer(int fd, std::chrono::milliseconds wait) {
    timeval tv{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>((wait.count() % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buffer[4096];
    for (;;) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0) return true;
        if (n < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
    }
}

// The first bytes of a real TLS 1.2 ClientHello record, sent one at a time.
const unsigned char kClientHelloStart[] = {0x16, 0x03, 0x01, 0x02, 0x00, 0x01, 0x00, 0x01, 0xfc, 0x03, 0x03, 0x11, 0x22, 0x33};

std::size_t peakResidentKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6));
    return 0;
}

void raiseOpenFileLimit(rlim_t wanted) {
    rlimit r{};
    ::getrlimit(RLIMIT_NOFILE, &r);
    if (r.rlim_cur < wanted) {
        r.rlim_cur = std::min(wanted, r.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
}

}  // namespace

// 1,000 connections that never send a byte, 16 that trickle a ClientHello a byte a second and
// 100 that send a malformed request and then stay: real clients still sign in meanwhile, the
// tricklers are cut once their handshake has run 10 s, and the server's memory stays bounded.
// Before, the eight workers were held by the first comers and sign-ins waited for minutes.
TEST(AbuseTest, IdleTricklingAndMalformedConnectionsDoNotStarveSignIns) {
    raiseOpenFileLimit(4096);
    ServerProcess server;
    std::vector<int> idle, trickle, malformed;
    for (int i = 0; i < 1000; ++i)
        if (int fd = connectTo(server.port()); fd >= 0) idle.push_back(fd);
    ASSERT_GE(idle.size(), 900u) << "could not open the idle connections";
    for (int i = 0; i < 16; ++i)
        if (int fd = connectTo(server.port()); fd >= 0) trickle.push_back(fd);
    for (int i = 0; i < 100; ++i) {
        int fd = connectTo(server.port());
        if (fd < 0) continue;
        const char garbage[] = "\x16\x03\x01\x00\x05hello";  // a TLS record that is no ClientHello
        (void)::send(fd, garbage, sizeof garbage - 1, MSG_NOSIGNAL);
        malformed.push_back(fd);
    }
    std::atomic<bool> stop{false};
    std::thread trickler([&] {
        for (std::size_t b = 0; b < sizeof kClientHelloStart && !stop; ++b) {
            for (int fd : trickle) (void)::send(fd, &kClientHelloStart[b], 1, MSG_NOSIGNAL);
            for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });

    // Real clients while the abuse goes on, for 12 s: past the moment the kernel hands the silent
    // connections over to the server (TCP_DEFER_ACCEPT runs out after about 5 s). Each is answered.
    const auto start = Clock::now();
    int tried = 0, served = 0;
    double slowest = 0.0;
    while (Clock::now() - start < std::chrono::seconds(12) && tried < 200) {
        ++tried;
        const auto t0 = Clock::now();
        auto client = server.client();
        client->set_connection_timeout(10);
        client->set_read_timeout(10);
        auto res = client->Post("/login", httplib::Params{{"email", server.seedEmail()}, {"password", server.seedPassword()}});
        if (res && res->status == 200) ++served;
        slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - t0).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_EQ(served, tried);
    std::printf("[ figures  ] %d sign-ins beside 1,116 hostile connections over 12 s, all answered: %d, slowest %.2f s\n", tried,
                served, slowest);

    // The tricklers' handshakes have a limit in all, however steadily they send.
    std::this_thread::sleep_until(start + std::chrono::seconds(12));
    int cut = 0;
    for (int fd : trickle) cut += closedByServer(fd, std::chrono::milliseconds(1500)) ? 1 : 0;
    EXPECT_EQ(cut, static_cast<int>(trickle.size()));
    stop = true;
    trickler.join();
    // Malformed records were answered with an end of the connection, not a held worker.
    int malformedClosed = 0;
    for (int fd : malformed) malformedClosed += closedByServer(fd, std::chrono::milliseconds(200)) ? 1 : 0;
    EXPECT_EQ(malformedClosed, static_cast<int>(malformed.size()));

    const std::size_t peak = peakResidentKiB(server.pid());
    std::printf("[ figures  ] server peak resident size %zu MiB\n", peak / 1024);
    EXPECT_LT(peak, 512u * 1024u);
    for (auto* list : {&idle, &trickle, &malformed})
        for (int fd : *list) ::close(fd);
}

// Many sign-ins at once: all are answered, and the server's memory stays within one argon2id
// hash (64 MiB) per core plus its base, however many arrive together.
TEST(AbuseTest, ConcurrentSignInsAreAllAnsweredWithinBoundedMemory) {
    ServerProcess server;
    constexpr int kClients = 48;
    std::vector<std::future<int>> results;
    const auto start = Clock::now();
    for (int i = 0; i < kClients; ++i)
        results.push_back(std::async(std::launch::async, [&] {
            // The app waits 30 s for an answer; hashes queue for their turn meanwhile.
            auto client = server.client();
            client->set_read_timeout(30);
            auto res = client->Post("/login", httplib::Params{{"email", server.seedEmail()}, {"password", server.seedPassword()}});
            return res ? res->status : 0;
        }));
    int ok = 0;
    std::map<int, int> statuses;
    for (auto& r : results) {
        const int status = r.get();
        ++statuses[status];
        ok += status == 200 ? 1 : 0;
    }
    for (auto [status, n] : statuses) std::printf("[ figures  ] status %d: %d\n", status, n);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_EQ(ok, kClients);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t peakMiB = peakResidentKiB(server.pid()) / 1024;
    std::printf("[ figures  ] %d concurrent sign-ins: %.2f s (%.1f/s), peak %zu MiB on %u cores\n", kClients, seconds,
                kClients / seconds, peakMiB, cores);
    EXPECT_LT(peakMiB, cores * 64u + 256u);
}

// A second server on a port already in use refuses to start with a clear error, instead of
// sharing the port and splitting the connections between two data folders.
TEST(AbuseTest, ASecondServerOnAPortInUseRefusesToStart) {
    ServerProcess first;
    TempFolder other;
    auto second = testing_support::runProcess(
        {PV_SERVER_BINARY, "--port", std::to_string(first.port()), "--data", (other.path() / "data").string()}, std::chrono::seconds(30));
    EXPECT_NE(second.exitCode, 0);
    EXPECT_NE(second.output.find("cannot listen on 127.0.0.1:" + std::to_string(first.port())), std::string::npos) << second.output;
    EXPECT_EQ(BackendCalls::signIn(first, first.seedEmail(), first.seedPassword()).status, 200);
}

// Wrong passwords are held back per account (5 free) and per address (100 free), with a wait
// that doubles; the right password waits too, then works. Before, 200 guesses in 15 s went
// through and the right one after them as well.
TEST(AbuseTest, RepeatedWrongPasswordsAreHeldBackPerAccountAndAddress) {
    ServerProcess server;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(BackendCalls::signIn(server, server.seedEmail(), "wrong-" + std::to_string(i)).status, 401);
    auto held = server.client()->Post("/login", httplib::Params{{"email", server.seedEmail()}, {"password", "wrong-5"}});
    ASSERT_TRUE(held);
    EXPECT_EQ(held->status, 401);  // the sixth is still weighed; it starts the first wait
    auto right = server.client()->Post("/login", httplib::Params{{"email", server.seedEmail()}, {"password", server.seedPassword()}});
    ASSERT_TRUE(right);
    EXPECT_EQ(right->status, 429);
    EXPECT_EQ(nlohmann::json::parse(right->body)["errors"], "Too many sign-in attempts. Please try again later.");
    ASSERT_TRUE(right->has_header("Retry-After"));
    EXPECT_EQ(right->get_header_value("Retry-After"), "1");
    // Another account from the same address is not held back by this one.
    EXPECT_EQ(BackendCalls::signIn(server, server.seedEmail(true), server.seedPassword(true)).status, 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(BackendCalls::signIn(server, server.seedEmail(), server.seedPassword()).status, 200);

    // An address that guesses across many accounts is held back for all of them.
    for (int i = 0; i < 101; ++i) BackendCalls::signIn(server, "nobody" + std::to_string(i) + "@example.com", "guess");
    EXPECT_EQ(BackendCalls::signIn(server, server.seedEmail(true), server.seedPassword(true)).status, 429);
}

// A body announced far over a route's limit is refused from its Content-Length at once, with 413
// and the limit named, on every route and whether or not the client waits for "100 Continue".
// Before, the server read for its 5 s time-out and then answered "The form was cut short." (400)
// or an empty 413.
TEST(AbuseTest, BodiesAnnouncedOverTheLimitAreRefusedAtOnceNamingIt) {
    ServerProcess server;
    struct Case {
        const char* request;
        const char* limit;
    } cases[] = {
        {"POST /login", "1 MiB (1048576 bytes)"},
        {"POST /login/refresh", "1 MiB (1048576 bytes)"},
        {"POST /register", "1 MiB (1048576 bytes)"},
        {"POST /savePersonalInformation", "1 MiB (1048576 bytes)"},
        {"POST /requestPriceHandler", "8 MiB (8388608 bytes)"},
        {"POST /requestprice/", "8 MiB (8388608 bytes)"},
        {"GET /machine/all", "1 MiB (1048576 bytes)"},
        {"PUT /no-such-route", "1 MiB (1048576 bytes)"},
    };
    for (const auto& c : cases) {
        for (bool expectContinue : {false, true}) {
            std::string head = std::string(c.request) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 5368709120\r\n" +
                               (expectContinue ? "Expect: 100-continue\r\n" : "") + "\r\nemail=a";
            const auto start = Clock::now();
            std::string reply = TlsProbe::exchange(server.port(), head, 4000);
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            SCOPED_TRACE(std::string(c.request) + (expectContinue ? " (100-continue)" : ""));
            EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply;
            EXPECT_NE(reply.find("The request is larger than this route's limit of " + std::string(c.limit)), std::string::npos)
                << reply;
            EXPECT_LT(took.count(), 2000) << "answered from the announced length, not after a read time-out";
        }
    }
    // Just within the limit is no refusal for its size.
    std::string within = "POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1048576\r\n"
                         "Content-Type: application/x-www-form-urlencoded\r\n\r\n";
    within += std::string(1048576, 'x');
    std::string reply = TlsProbe::exchange(server.port(), within, 4000);
    EXPECT_EQ(reply.find(" 413 "), std::string::npos) << reply.substr(0, 200);
}

// Size limits: a body over 16 MiB is 413, a header line over the limit 431 or a refusal, a form
// over 1 MiB 413 with a word why; the largest valid requests pass: a price request of 70 basket
// rows (about 20 KB, where forms over 8 KiB used to be refused) and a registration with every
// field at its longest.
TEST(AbuseTest, SizeLimitsRefuseTheOversizedAndPassTheLargestValidRequests) {
    ::signal(SIGPIPE, SIG_IGN);
    ServerProcess server;
    auto client = server.client();
    // The refusal comes before the body is read and the connection then closes, so the client
    // sends only the start of its body (a client writing on would meet a reset).
    auto over = [&](const std::string& path, std::size_t length, const std::string& start) {
        return TlsProbe::exchange(server.port(),
                                  "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(length) +
                                      "\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n" + start,
                                  4000);
    };
    EXPECT_EQ(over("/requestprice/", (8 << 20) + 1, "{\"values\":[").rfind("HTTP/1.1 413", 0), 0u);
    const std::string bigForm = over("/login", (1 << 20) + 16, "email=a%40b.c&password=xxxx");
    EXPECT_EQ(bigForm.rfind("HTTP/1.1 413", 0), 0u);
    EXPECT_NE(bigForm.find("larger than"), std::string::npos);
    // A chunked body (no length announced) is held to the same limit while it is read.
    httplib::Headers none;
    auto chunked = client->Post("/login", none, [](std::size_t offset, httplib::DataSink& sink) {
        std::string piece(64 * 1024, 'x');
        if (offset == 0) piece = "email=a%40b.c&password=" + piece;
        if (offset > (2u << 20)) {
            sink.done();
            return true;
        }
        return sink.write(piece.data(), piece.size());
    }, "application/x-www-form-urlencoded");
    if (chunked) {
        EXPECT_EQ(chunked->status, 413);
        EXPECT_NE(chunked->body.find("limit of 1 MiB"), std::string::npos) << chunked->body;
    }
    httplib::Headers longHeader = {{"X-Long", std::string(20000, 'h')}};
    auto header = client->Get("/forgot-password", longHeader);
    EXPECT_TRUE(!header || header->status == 431 || header->status == 400) << (header ? header->status : 0);

    // 70 rows in the price request.
    auto session = BackendCalls::signIn(server, server.seedEmail(), server.seedPassword());
    ASSERT_EQ(session.status, 200);
    std::string items;
    for (int i = 0; i < 70; ++i)
        items += "<tr><td>Cratewise Workshop</td><td>Hinge assembly, left, stainless " + std::to_string(i) +
                 "</td><td align='right'> 12</td></tr>";
    httplib::Params price = {{"emailToBilling", "billing@example.com"}, {"emailToDelivery", "delivery@example.com"},
                             {"BILL_NAME", "Jan Smit"}, {"BILL_ADRESS", "Dorpsstraat 1"}, {"BILL_PROVINCE", "Utrecht"},
                             {"BILL_CITY", "Utrecht"}, {"BILL_POSTAL", "1234 AB"}, {"SHIP_NAME", "Jan Smit"},
                             {"SHIP_ADRESS", "Dorpsstraat 1"}, {"SHIP_PROVINCE", "Utrecht"}, {"SHIP_CITY", "Utrecht"},
                             {"SHIP_POSTAL", "1234 AB"}, {"ITEMS", items}, {"MAIL_ORDERER", ""}};
    ASSERT_GT(httplib::detail::params_to_query_str(price).size(), 8192u);
    auto priced = BackendCalls::postForm(server, "/requestPriceHandler", price, BackendCalls::cookie(session.refreshToken));
    ASSERT_TRUE(priced);
    EXPECT_EQ(priced->status, 200) << priced->body;
    std::string mail;
    for (const auto& e : std::filesystem::directory_iterator(server.data() / "outbox"))
        if (e.path().filename().string().find("price-request") != std::string::npos) mail = testing_support::readFile(e.path());
    EXPECT_NE(mail.find("stainless 69</td>"), std::string::npos);

    // 20,000 rows (about 2.6 MB of form, where about 8,000 rows met the old 1 MiB limit) are
    // within the price request's 8 MiB.
    std::string manyItems;
    for (int i = 0; i < 20000; ++i)
        manyItems += "<tr><td>Cratewise Workshop</td><td>Hinge assembly, left, stainless " + std::to_string(i) +
                     "</td><td align='right'> 12</td></tr>";
    price.erase("ITEMS");
    price.emplace("ITEMS", manyItems);
    ASSERT_GT(httplib::detail::params_to_query_str(price).size(), 2u << 20);
    auto large = BackendCalls::postForm(server, "/requestPriceHandler", price, BackendCalls::cookie(session.refreshToken));
    ASSERT_TRUE(large);
    EXPECT_EQ(large->status, 200) << large->body.substr(0, 200);

    // Every registration field at its longest (255 characters, the password 1,024), in letters
    // that take two bytes each.
    const std::string longText(255, 'a');
    std::string password = "Aa1";
    while (password.size() < 1024) password += "é";
    password.resize(1024);
    httplib::Params reg = {{"email", std::string(240, 'x') + "@example.com"}, {"name", longText}, {"password", "Welkom123"},
                           {"confirmPassword", "Welkom123"}, {"company", longText}, {"newsletter", "1"}, {"phone", "+31201234567"},
                           {"address", longText}, {"postcode", "1234 AB"}, {"country", longText}, {"city", longText},
                           {"os", longText}, {"model", longText}, {"MAC", longText}};
    ASSERT_GT(httplib::detail::params_to_query_str(reg).size(), 2000u);
    auto registered = BackendCalls::postForm(server, "/register", reg);
    ASSERT_TRUE(registered);
    EXPECT_EQ(registered->status, 200) << registered->body;
    EXPECT_EQ(registered->body, "1");
}

// Registration is one unit: when its mail cannot be written, the account is not kept either,
// so the address is not "already taken" for ever; at most 30 attempts an hour per address.
TEST(AbuseTest, ARegistrationWhoseMailFailsLeavesNoAccountAndRegistrationsAreRateLimited) {
    ServerProcess server;
    httplib::Params reg = {{"email", "fresh@example.com"}, {"name", "Jan Smit"}, {"password", "Welkom123"},
                           {"confirmPassword", "Welkom123"}, {"company", "Smit BV"}, {"newsletter", "1"},
                           {"phone", "+31201234567"}, {"address", "Dorpsstraat 1"}, {"postcode", "1234 AB"},
                           {"country", "Nederland"}, {"city", "Utrecht"}, {"os", "Android 14"}, {"model", "Pixel 8"}, {"MAC", "d-1"}};
    const auto outbox = server.data() / "outbox";
    std::filesystem::remove_all(outbox);
    std::ofstream(outbox) << "not a folder";  // the mail cannot be written, even by root
    auto failed = BackendCalls::postForm(server, "/register", reg);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    std::filesystem::remove(outbox);
    std::filesystem::create_directory(outbox);
    auto again = BackendCalls::postForm(server, "/register", reg);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, "1") << "the failed registration left its account behind";
    EXPECT_FALSE(std::filesystem::is_empty(outbox));

    // 28 more attempts (bad forms are cheap), 30 in all: the next is still weighed, then held back.
    for (int i = 0; i < 28; ++i) BackendCalls::postForm(server, "/register", {{"email", "x"}});
    auto thirtyFirst = BackendCalls::postForm(server, "/register", {{"email", "x"}});
    ASSERT_TRUE(thirtyFirst);
    EXPECT_EQ(thirtyFirst->status, 422);
    auto held = BackendCalls::postForm(server, "/register", {{"email", "x"}});
    ASSERT_TRUE(held);
    EXPECT_EQ(held->status, 429);
    EXPECT_TRUE(held->has_header("Retry-After"));
}

// The database holds password hashes and token digests: for the server's user alone. The TLS
// 1.2 suite with CBC and SHA-1 is no longer offered, a modern one is. Each sign-in no longer
// adds rows for good: an account keeps its ten newest sessions, the older ones stop working.
TEST(AbuseTest, PrivateDatabaseModernSuitesAndBoundedSessions) {
    ServerProcess server;
    for (const char* file : {"partsview.sqlite", "partsview.sqlite-wal"}) {
        if (!std::filesystem::exists(server.data() / file)) continue;
        auto perms = std::filesystem::status(server.data() / file).permissions();
        EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none) << file;
    }
    EXPECT_FALSE(TlsProbe::handshake(server.port(), TLS1_2_VERSION, "ECDHE-ECDSA-AES128-SHA:ECDHE-RSA-AES128-SHA").connected);
    EXPECT_TRUE(TlsProbe::handshake(server.port(), TLS1_2_VERSION, "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256").connected);

    std::vector<std::string> refreshTokens;
    for (int i = 0; i < 12; ++i) refreshTokens.push_back(BackendCalls::signIn(server, server.seedEmail(), server.seedPassword()).refreshToken);
    EXPECT_EQ(BackendCalls::renew(server, refreshTokens[0]).status, 401);
    EXPECT_EQ(BackendCalls::renew(server, refreshTokens[1]).status, 401);
    EXPECT_EQ(BackendCalls::renew(server, refreshTokens[2]).status, 200);
    EXPECT_EQ(BackendCalls::renew(server, refreshTokens[11]).status, 200);
}

}  // namespace servertest

namespace servertest {

// A mail whose write was cut before its rename (a kill) was never answered for: the next start
// drops the hidden part file; finished mails stay.
TEST(AbuseTest, AMailCutBeforeItsRenameIsDroppedAtTheNextStart) {
    TempFolder keep;
    const auto data = keep.path() / "data";
    { ServerProcess first({"--seed"}, data); }
    const auto cut = data / "outbox" / ".20260101T000000Z-1-000001-activation.tmp";
    const auto done = data / "outbox" / "20260101T000000Z-1-000002-activation.eml";
    std::ofstream(cut) << "To: someone@example.com\r\n";
    std::ofstream(done) << "To: someone@example.com\r\n\r\nfinished\r\n";
    ServerProcess second({"--seed"}, data);
    EXPECT_FALSE(std::filesystem::exists(cut));
    EXPECT_TRUE(std::filesystem::exists(done));
}

}  // namespace servertest
