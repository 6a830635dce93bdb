// Several instances on one store (one data folder for SQLite, one database on PostgreSQL): what
// one instance counted or handed out holds on the others.

#include "tests/server/BackendCalls.h"
#include "tests/support/ServerDatabase.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <vector>

namespace servertest {
using testing_support::ServerProcess;
using testing_support::TempFolder;
namespace {

struct Instances {
    explicit Instances(int count) {
        // One at a time: the first makes the certificate, the schema and the seed accounts.
        servers.push_back(std::make_unique<ServerProcess>(std::vector<std::string>{"--seed"}, folder.path() / "data"));
        for (int i = 1; i < count; ++i)
            servers.push_back(std::make_unique<ServerProcess>(std::vector<std::string>{}, folder.path() / "data"));
    }
    ServerProcess& operator[](std::size_t i) { return *servers[i % servers.size()]; }
    TempFolder folder;
    std::vector<std::unique_ptr<ServerProcess>> servers;
};

}  // namespace

// Wrong passwords spread over three instances start the wait at the same count as on one (the
// 6th), and the wait holds on every instance. Before, each instance counted its own, so three
// instances gave a guesser three times the free attempts.
TEST(InstancesTest, WrongPasswordsCountAcrossInstances) {
    Instances instances(3);
    const std::string email = instances[0].seedEmail(), password = instances[0].seedPassword();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(BackendCalls::signIn(instances[static_cast<std::size_t>(i)], email, "wrong").status, 401) << "attempt " << i + 1;
    for (std::size_t i = 0; i < 3; ++i) {
        auto held = instances[i].client()->Post("/login", httplib::Params{{"email", email}, {"password", password}});
        ASSERT_TRUE(held);
        EXPECT_EQ(held->status, 429) << "instance " << i;
        EXPECT_EQ(held->get_header_value("Retry-After"), "1") << "instance " << i;
    }
}

// A refresh token renewed on one instance is refused on every other; the new pair works on all.
TEST(InstancesTest, ARenewedTokenIsRefusedOnEveryInstance) {
    Instances instances(3);
    auto first = BackendCalls::signIn(instances[0], instances[0].seedEmail(), instances[0].seedPassword());
    ASSERT_EQ(first.status, 200) << first.body;
    auto renewed = BackendCalls::renew(instances[1], first.refreshToken);
    ASSERT_EQ(renewed.status, 200) << renewed.body;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(BackendCalls::renew(instances[i], first.refreshToken).status, 401) << i;
    for (std::size_t i = 0; i < 3; ++i) {
        auto list = instances[i].client()->Get("/machine/all", BackendCalls::bearer(renewed.accessToken));
        ASSERT_TRUE(list);
        EXPECT_EQ(list->status, 200) << i;
    }
    EXPECT_EQ(BackendCalls::renew(instances[2], renewed.refreshToken).status, 200);
}

}  // namespace servertest

namespace servertest {

// The database's connection cut under a running instance: the request that meets it is answered
// 503 with a plain text (never a 500), the instance reconnects by itself and answers the next.
TEST(InstancesTest, ACutDatabaseConnectionAnswers503AndMendsItself) {
    ServerProcess server;
    if (server.databaseAddress().empty()) GTEST_SKIP() << "the SQLite file has no connection to cut";
    auto session = BackendCalls::signIn(server, server.seedEmail(), server.seedPassword());
    ASSERT_EQ(session.status, 200);
    {
        testing_support::ServerDatabase db(server);
        ASSERT_EQ(db.error(), "");
        auto cut = db.column(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND pid <> pg_backend_pid()");
        ASSERT_FALSE(cut.empty()) << "the server's connection was not found";
    }
    auto refused = server.client()->Get("/machine/all", BackendCalls::bearer(session.accessToken));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_EQ(refused->body, "The service is unavailable for a moment (its database cannot be reached). Please try again.\n");
    EXPECT_EQ(refused->get_header_value("Retry-After"), "1");
    auto mended = server.client()->Get("/machine/all", BackendCalls::bearer(session.accessToken));
    ASSERT_TRUE(mended);
    EXPECT_EQ(mended->status, 200) << mended->body;
    auto health = server.client()->Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok: the database answers\n");
    EXPECT_NE(server.stderrText().find("[Database] connected to postgresql://"), std::string::npos) << server.stderrText();
}

}  // namespace servertest
