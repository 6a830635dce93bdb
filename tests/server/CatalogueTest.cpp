/*
 * Checks the machine list and the bundle downloads against one server process shared by the whole
 * suite. The list is fetched with a fresh sign-in each time, and the addresses in it are then
 * requested without any credentials. The suite setup plants links and a hidden file among the
 * bundles, which the last test asks for along with paths that try to climb out of the folder.
 */
#include "tests/server/BackendCalls.h"
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace servertest {
using testing_support::ServerProcess;
using testing_support::TempFolder;
namespace {

class CatalogueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The server comes first because the paths below are taken from it. These overloads of the
        // link functions throw on failure, so a link that could not be made does not go unnoticed.
        server = new ServerProcess();
        // A symbolic link inside the bundles folder that leads out of it, to the data folder.
        std::filesystem::create_directory_symlink(server->data(), server->bundles() / "escape");
        // This link leads out through a single file with a bundle's extension, so a check of the
        // extension or of the folder names alone would let it pass.
        std::filesystem::create_symlink(server->data() / "seed.json", server->bundles() / "demo" / "seed.glb");
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the first request.
        std::ofstream(server->bundles() / "demo" / ".hidden.glb") << "hidden";
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static nlohmann::json machineList(bool emptyAccount) {
        auto s = BackendCalls::signIn(*server, server->seedEmail(emptyAccount), server->seedPassword(emptyAccount));
        auto res = server->client()->Get("/machine/all", BackendCalls::bearer(s.accessToken));
        // A failed request gives a null value, on which contains("data") is false; the callers
        // that assert this stop there.
        if (!res || res->status != 200) return {};
        return nlohmann::json::parse(res->body);
    }
    static inline ServerProcess* server = nullptr;
};

TEST_F(CatalogueTest, MachineListHasTheShapeTheAppReads) {
    auto list = machineList(false);
    ASSERT_TRUE(list.contains("data"));
    const auto& data = list["data"];
    ASSERT_EQ(data.size(), 3u);
    for (const auto& m : data) {
        EXPECT_TRUE(m["id"].is_number_integer());
        EXPECT_TRUE(m["name"].is_string());
        for (const char* key : {"general", "webgl", "ios", "android"}) {
            ASSERT_TRUE(m["files"][key].is_string()) << key;
        }
        for (const char* key : {"users", "created_at", "updated_at"}) EXPECT_TRUE(m[key].is_string()) << key;
        std::string name = m["name"];
        // Names and paths become "~"/"%"-separated records in the app.
        EXPECT_EQ(name.find_first_of("~%"), std::string::npos);
    }
    const std::string demo = server->origin() + "/bundles/demo/";
    EXPECT_EQ(data[0]["files"]["general"], demo + "General_cratewise.glb");
    EXPECT_EQ(data[0]["files"]["ios"], demo + "iOS_cratewise.glb");
    // A file that is not there is the string "false", not a JSON boolean, which is why every entry
    // above can be required to be a string.
    EXPECT_EQ(data[0]["files"]["webgl"], "false");
    EXPECT_NE(data[1]["files"]["general"], "false");
    EXPECT_EQ(data[2]["files"]["general"], "false");
    EXPECT_NE(data[0]["id"], data[1]["id"]);
}

TEST_F(CatalogueTest, AccountWithoutMachinesGetsAnEmptyList) {
    auto list = machineList(true);
    ASSERT_TRUE(list.contains("data"));
    EXPECT_TRUE(list["data"].is_array());
    EXPECT_TRUE(list["data"].empty());
}

TEST_F(CatalogueTest, ListedBundlesDownloadWithoutCredentials) {
    auto list = machineList(false);
    for (const char* key : {"general", "ios"}) {
        std::string address = list["data"][0]["files"][key];
        // Cuts the origin off the absolute address, leaving a path that starts with "/bundles/";
        // no bearer header or cookie goes with it.
        auto res = server->client()->Get(address.substr(server->origin().size()).c_str());
        ASSERT_TRUE(res) << key;
        EXPECT_EQ(res->status, 200) << key;
        EXPECT_EQ(res->body, ServerProcess::minimalGlb()) << key;
        EXPECT_EQ(res->get_header_value("Content-Type"), "model/gltf-binary");
    }
}

TEST_F(CatalogueTest, NoRequestLeavesTheBundlesFolder) {
    auto client = server->client();
    client->set_url_encode(false);  // send every path byte as written here
    // Besides plain climbing, the paths cover encoded dots and slashes, backslashes, double
    // encoding ("%252e" decodes once to "%2e"), absolute paths, the planted links, an encoded zero
    // byte after a real bundle name, and bare folders.
    const char* paths[] = {
        "/bundles/../data/seed.json",
        "/bundles/demo/../../data/key.pem",
        "/bundles/%2e%2e/data/key.pem",
        "/bundles/%2E%2E%2Fdata%2Fkey.pem",
        "/bundles/demo/..%2f..%2fdata/seed.json",
        "/bundles/%252e%252e/data/seed.json",
        "/bundles/demo/%2e%2e%5c%2e%2e%5cdata%5cseed.json",
        "/bundles/demo\\..\\..\\data\\seed.json",
        "/bundles//etc/passwd",
        "/bundles/%2fetc%2fpasswd",
        "/bundles/escape/seed.json",
        "/bundles/demo/seed.glb",
        "/bundles/demo/.hidden.glb",
        "/bundles/demo/General_cratewise.glb%00.txt",
        "/bundles/demo/",
        "/bundles/",
    };
    for (const char* path : paths) {
        auto res = client->Get(path);
        ASSERT_TRUE(res) << path;
        // The hidden file and the folders do exist, yet they must get the same 404 as a path that
        // leads nowhere.
        EXPECT_EQ(res->status, 404) << path;
        // The status alone would not show a 404 whose body still carried file contents.
        EXPECT_EQ(res->body.find("password"), std::string::npos) << path;
        EXPECT_EQ(res->body.find("PRIVATE KEY"), std::string::npos) << path;
    }
}

}  // namespace
}  // namespace servertest
