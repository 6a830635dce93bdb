/*
 * Checks how the server answers If-None-Match and If-Modified-Since for a bundle file that the
 * test writes itself. The first answer supplies the tag and date, which are then sent back in
 * several forms, and at the end the file is rewritten to see the old tag refused. The tests share
 * one server but use different file names, so they can run in either order.
 */
#include "tests/support/ServerProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace servertest {
using testing_support::ServerProcess;
namespace {

// Bundles answer conditional GETs, so that a kept copy is checked without downloading it again.
class ConditionalBundleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new ServerProcess(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    static void writeBundle(const std::string& bytes) {
        // Truncating replaces the earlier version whole, and the temporary stream closes at the
        // end of the statement, so the next request finds all the bytes.
        std::ofstream(server->bundles() / "demo" / "Line7.glb", std::ios::binary | std::ios::trunc) << bytes;
    }
    static httplib::Result get(const httplib::Headers& headers = {}) {
        return server->client()->Get("/bundles/demo/Line7.glb", headers);
    }
    static inline ServerProcess* server = nullptr;
};

TEST_F(ConditionalBundleTest, TheStoredVersionGetsANotModifiedAnswerUntilTheBundleChanges) {
    writeBundle("first version");
    auto first = get();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->status, 200);
    const std::string etag = first->get_header_value("ETag");
    const std::string modified = first->get_header_value("Last-Modified");
    // An empty tag or date would turn the cases below into requests without a real condition, so
    // the test stops here.
    ASSERT_FALSE(etag.empty());
    ASSERT_FALSE(modified.empty());

    struct Case {
        const char* what;
        httplib::Headers headers;
        int status;
    };
    // The tag is reused with the quotes it has in the header, so the list case reads like "other",
    // W/"abc". Where a tag and a date are both sent, the tag decides alone.
    const Case unchanged[] = {
        {"the same tag", {{"If-None-Match", etag}}, 304},
        {"the tag in a list, weakly", {{"If-None-Match", "\"other\", W/" + etag}}, 304},
        {"any tag", {{"If-None-Match", "*"}}, 304},
        {"another tag", {{"If-None-Match", "\"other\""}}, 200},
        {"the same date", {{"If-Modified-Since", modified}}, 304},
        {"an older date", {{"If-Modified-Since", "Mon, 01 Jan 2001 00:00:00 GMT"}}, 200},
        {"a date that is none", {{"If-Modified-Since", "yesterday"}}, 200},
        {"a tag that differs decides over a date that matches", {{"If-None-Match", "\"other\""}, {"If-Modified-Since", modified}}, 200},
    };
    for (const auto& c : unchanged) {
        SCOPED_TRACE(c.what);
        auto res = get(c.headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        // A 304 carries no body, but it still has to name the current tag, as the 200 does.
        EXPECT_EQ(res->body, c.status == 304 ? "" : "first version");
        EXPECT_EQ(res->get_header_value("ETag"), etag);
    }

    // The pause and the longer text make the two versions differ in write time, length (13 against
    // 22 bytes) and content. Last-Modified counts whole seconds and may still be the same after 20
    // ms, so the change is checked by tag.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    writeBundle("second, longer version");
    auto changed = get({{"If-None-Match", etag}});
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->status, 200);
    EXPECT_EQ(changed->body, "second, longer version");
    EXPECT_NE(changed->get_header_value("ETag"), etag);
}

TEST_F(ConditionalBundleTest, AMissingBundleStaysNotFoundWhateverTheRequestAsks) {
    // "*" matches any version that exists; a server that weighed the condition before looking for
    // the file could answer 304 here.
    auto res = server->client()->Get("/bundles/demo/none.glb", {{"If-None-Match", "*"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
}

}  // namespace
}  // namespace servertest
