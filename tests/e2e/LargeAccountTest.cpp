// An account with as many machines as the machine list is made for, through the real back end:
// the list reply (about 36 MB) was over the one 16 MiB cap of every API reply, and the screen said
// the machines "could not be loaded" from about 47,800 machines on.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cstdio>

#include <filesystem>
#include <string>

#include "tests/e2e/AppRun.h"

using testing_support::ServerProcess;
using testing_support::TempFolder;

namespace {

constexpr int kMachines = 100000;

// Gives the seed account machines up to `total`, named "Machine NNNNNN" and long enough that
// the list's entries take their share of the reply, all with the demo crate's bundle.
void addMachines(const std::filesystem::path& database, int total) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((database).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "INSERT INTO machines (account_id, name, general, ios, android, created_at, updated_at) "
                                 "SELECT account_id, ?, general, ios, android, created_at, updated_at FROM machines "
                                 "ORDER BY id LIMIT 1",
                                 -1, &insert, nullptr),
              SQLITE_OK);
    sqlite3_stmt* count = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM machines", -1, &count, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
    const int have = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    for (int i = have; i < total; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "Machine %06d of the north hall line", i + 1);
        sqlite3_bind_text(insert, 1, name, -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

}  // namespace

TEST(LargeAccount, AHundredThousandMachinesAreListedScrolledAndOneOpens) {
    std::filesystem::path data;
    TempFolder serverFolder;
    {
        ServerProcess seeded({"--seed"}, serverFolder.path() / "data");
        data = seeded.data();
        seeded.stop();
    }
    addMachines(data / "partsview.sqlite", kMachines);
    ASSERT_FALSE(HasFatalFailure());
    ServerProcess server({}, data);
    for (const char* f : {"General_cratewise.glb", "iOS_cratewise.glb"})
        std::filesystem::copy_file(std::filesystem::path(PARTSVIEW_DEMO_BUNDLES) / f, server.bundles() / "demo" / f,
                                   std::filesystem::copy_options::overwrite_existing);
    {
        auto client = server.client();
        client->set_read_timeout(60, 0);
        auto login = client->Post("/login", httplib::Params{{"email", server.seedEmail()}, {"password", server.seedPassword()}});
        ASSERT_TRUE(login && login->status == 200);
        const std::string token = nlohmann::json::parse(login->body).at("access_token").get<std::string>();
        auto list = client->Get("/machine/all", httplib::Headers{{"Authorization", "Bearer " + token}});
        ASSERT_TRUE(list && list->status == 200);
        // Over the one cap all replies had before, within the list's own.
        EXPECT_GT(list->body.size(), 16u << 20);
        EXPECT_LT(list->body.size(), 100000u * 512);
        std::printf("machine list reply: %zu bytes for %d machines\n", list->body.size(), kMachines);
    }

    TempFolder folder;
    AppRun app(server, folder.path() / "data");
    auto run = app.script("type InputEmail " + server.seedEmail() + "\ntype InputPassword " + server.seedPassword() +
                          "\ntap LoginButton\nframes 2\ntap Machine\nframes 6\n"
                          "expect MachinePanel/Text Cratewise\n"
                          // Far down the list: the panels there are made as they come into reach.
                          "scroll -400000\nframes 10\n"
                          "tap 540 900\nwait 3\n"
                          "expect-log [MachineInfoBoxController:TrySetParams] Loading following machine\n"
                          "expect-log [AssetBundleController] The machine model object has been instantiated.\n");
    EXPECT_EQ(run.exitCode, 0) << run.output.substr(0, 20000);
    EXPECT_EQ(run.output.find("could not be loaded"), std::string::npos);
    // The machine opened is one far down the list.
    const std::size_t chosen = run.output.find("Loading following machine");
    ASSERT_NE(chosen, std::string::npos);
    const std::size_t name = run.output.find("Machine ", chosen);
    ASSERT_NE(name, std::string::npos) << run.output.substr(chosen, 300);
    EXPECT_GT(std::stoi(run.output.substr(name + 8, 6)), 10000) << run.output.substr(chosen, 300);
}
