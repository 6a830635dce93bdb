/*
 * Downloads bundles from the servers in TestServers and checks progress, redirects, the kinds of
 * failure, release and size limits. A download is either made by HttpClient::download() and moved
 * by the client's poll(), or built directly and moved by its own poll(). In both cases the caller
 * polls until done(), then asks succeeded() before using data(). A failed or released download
 * must hold no bytes, so a partial bundle cannot be mistaken for a whole one.
 */
#include "engine/net/HttpDownload.h"

#include "NetTestSupport.h"
#include "TestServers.h"
#include "engine/core/DeviceMemory.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/DataFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <unistd.h>

using engine::HttpDownload;

namespace {

// Compares against the pattern the server generates, byte by byte. The size is checked first, so a
// bundle cut short fails even when the bytes it does hold are right.
bool holdsTheBundle(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() != TestServers::kBundleSize) return false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != TestServers::bundleByte(i)) return false;
    }
    return true;
}

}  // namespace

TEST(HttpDownload, ReportsProgressUpToOneAndHoldsTheBytes) {
    auto& s = TestServers::get();
    engine::HttpClient client(trustedSettings());
    std::shared_ptr<HttpDownload> d = client.download(s.tlsUrl("/bundle"));
    std::vector<float> seen;
    ASSERT_TRUE(pollUntil(
        [&] {
            client.poll();  // the client polls its downloads
            // Sampled after each poll(), so the list shows progress in the order a caller would
            // see it. The sorted check below allows equal neighbours, as a poll may bring no new
            // bytes, but never a step back.
            seen.push_back(d->progress());
        },
        [&] { return d->done(); }));
    ASSERT_TRUE(d->succeeded()) << d->errorText();
    EXPECT_EQ(d->status(), 200);
    EXPECT_FLOAT_EQ(d->progress(), 1.0f);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](float p) { return p > 0.0f && p < 1.0f; }))
        << "the server sends the bundle in slow pieces, so some poll sees it part-way";
    EXPECT_TRUE(holdsTheBundle(d->data()));

    // takeData() hands the bytes to the caller and leaves the download empty, so it yields the
    // bundle only once.
    std::vector<std::uint8_t> bytes = d->takeData();
    EXPECT_TRUE(holdsTheBundle(bytes));
    EXPECT_TRUE(d->data().empty());
}

TEST(HttpDownload, FollowsHttpsRedirectsWhenPolledOnItsOwn) {
    // No HttpClient takes part here, so the download has to be driven by its own poll(). Unlike an
    // API call, which returns the 302 itself, a download goes on to the redirect target.
    HttpDownload d(TestServers::get().tlsUrl("/bundle-redirect"), trustedSettings());
    ASSERT_TRUE(pollUntil([&] { d.poll(); }, [&] { return d.done(); }));
    ASSERT_TRUE(d.succeeded()) << d.errorText();
    EXPECT_TRUE(holdsTheBundle(d.data()));
    d.release();
    EXPECT_TRUE(d.data().empty());
}

TEST(HttpDownload, FailuresSayWhichKindAndWhy) {
    auto& s = TestServers::get();
    struct Case {
        const char* name;
        std::string url;
        bool trusted;
        bool httpError;
        const char* text;
    };
    // httpError covers refusals by address or status, networkError covers failed connections and
    // certificates, and each row expects exactly one of them. A refused address counts as
    // httpError even though nothing was sent. The redirect row starts at an https address, so the
    // scheme has to be checked again for the target.
    const Case cases[] = {
        {"missing bundle", s.tlsUrl("/missing"), true, true, "404"},
        {"http address", s.plainUrl("/bundle"), true, true, "only https://"},
        {"file address", "file:///etc/hostname", true, true, "only https://"},
        {"relative path", "bundles/12.glb", true, true, "only https://"},
        {"redirect to http", s.tlsUrl("/to-http"), true, true, "only https://"},
        {"connection refused", "https://127.0.0.1:" + std::to_string(closedPort()) + "/b", true, false, ""},
        {"untrusted certificate", s.tlsUrl("/bundle"), false, false, ""},
    };
    int hitsBefore = s.plainHits();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Default settings lack the test CA, so the same /bundle address that works elsewhere
        // fails on its certificate.
        engine::HttpSettings settings = c.trusted ? trustedSettings() : engine::HttpSettings{};
        HttpDownload d(c.url, settings);
        ASSERT_TRUE(pollUntil([&] { d.poll(); }, [&] { return d.done(); }));
        EXPECT_FALSE(d.succeeded());
        EXPECT_EQ(d.httpError(), c.httpError);
        EXPECT_EQ(d.networkError(), !c.httpError);
        EXPECT_FALSE(d.errorText().empty());
        EXPECT_NE(d.errorText().find(c.text), std::string::npos) << d.errorText();
        EXPECT_TRUE(d.data().empty());
        EXPECT_LT(d.progress(), 1.0f);
    }
    // Covers the redirect row as well: the plain server must not be contacted even when an https
    // reply points to it.
    EXPECT_EQ(s.plainHits(), hitsBefore);
}

TEST(HttpDownload, ReleaseStopsARunningDownload) {
    HttpDownload d(TestServers::get().tlsUrl("/bundle"), trustedSettings());
    d.poll();
    d.release();
    EXPECT_TRUE(d.done());
    EXPECT_FALSE(d.succeeded());
    // Polling after release() must be harmless and must not start the download again, since an
    // owner may still have it in its polling loop.
    d.poll();
    EXPECT_TRUE(d.data().empty());
}

// Every kind of call has a size limit: a bundle that announces more (5 GB) or sends more
// without a length is refused at once, as an HTTP-side refusal, with nothing kept; the default
// limits follow the device for bundles and 16 MiB for API replies. A trickle of
// a few bytes a second is a stall, not progress.
TEST(HttpDownload, OversizedAndTricklingDownloadsEndWithAClearReason) {
    auto& s = TestServers::get();
    // A bundle may take a quarter of the device's memory, never less than the build setting (1 GiB):
    // 6 GiB on a machine of 24 GiB, so a machine of 1,000,000 parts (1.12 GiB) comes in.
    const auto physical =
        static_cast<std::uint64_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(sysconf(_SC_PAGE_SIZE));
    // The larger value wins: with 2 GiB of memory a quarter is 512 MiB, so the limit stays at 1
    // GiB, while 8 GiB gives 2 GiB.
    EXPECT_EQ(engine::HttpSettings{}.maxDownloadBytes, std::max(std::uint64_t{1} << 30, physical / 4));
    EXPECT_EQ(engine::DeviceMemory::maxBundleBytes(), engine::HttpSettings{}.maxDownloadBytes);
    EXPECT_EQ(engine::DataFileReader::capOf(engine::DataFileReader::Kind::Bundle),
              engine::DeviceMemory::maxBundleBytes())
        << "a kept bundle is read up to the size it may be downloaded at";
    EXPECT_EQ(engine::HttpSettings{}.maxReplyBytes, 16ull << 20);
    struct Case {
        const char* name;
        std::string path;
        std::uint64_t limit;
        bool httpError;
        const char* text;
    };
    // The first row can be refused from the announced length, the second only by counting bytes as
    // they arrive. The trickle row stays far below its size limit at about 20 bytes a second, so
    // it must end by the stall rule, and as a network error and not an HTTP one.
    const Case cases[] = {
        {"announces 5 GB", "/huge", 1ull << 30, true, "larger than the 1024 MiB"},
        {"no length, 64 MiB", "/endless", 1ull << 20, true, "larger than the 1 MiB"},
        {"a bundle over a small limit", "/bundle", 64 * 1024, true, "larger than the 64 KiB"},
        {"2 bytes every 100 ms", "/trickle", 1ull << 30, false, "Operation too slow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::HttpSettings settings = trustedSettings();
        settings.maxDownloadBytes = c.limit;
        // Shortened so that the trickle row ends soon after 2 s of too little data.
        settings.stallTimeout = std::chrono::seconds(2);
        HttpDownload d(s.tlsUrl(c.path), settings);
        ASSERT_TRUE(pollUntil([&] { d.poll(); }, [&] { return d.done(); }));
        EXPECT_FALSE(d.succeeded());
        EXPECT_EQ(d.httpError(), c.httpError);
        EXPECT_NE(d.errorText().find(c.text), std::string::npos) << d.errorText();
        EXPECT_TRUE(d.data().empty());
    }
}
