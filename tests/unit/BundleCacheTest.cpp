/*
 * Checks a disk cache of bundles keyed by name and version: what it stores comes back byte for
 * byte, damage is detected, and a size limit decides what has to go. Each test works on a fresh
 * temporary folder. The usual path is store(), then check() or open(), where check() only reports
 * and open() also removes a damaged copy. Opening a bundle also marks it as recently used, which
 * the limit test depends on.
 */
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "engine/assets/cache/BundleCache.h"
#include "tests/support/TestEngine.h"

using engine::BundleCache;

namespace {

std::vector<unsigned char> bytesOf(std::size_t size, unsigned char fill) { return std::vector<unsigned char>(size, fill); }

class BundleCacheTest : public ::testing::Test {
protected:
    // Declared before the cache, which is built from its path and is destroyed before the folder.
    testing_support::TempFolder folder;
    BundleCache cache{folder.path() / "cache"};
};

}  // namespace

TEST_F(BundleCacheTest, AStoredBundleKeepsItsVersionTextsAndOpensIntact) {
    // The inner quotes are part of the etag, and both texts must come back exactly as given.
    ASSERT_TRUE(cache.store("General_a.glb", 1, bytesOf(1000, 7), {"\"tag-1\"", "Mon, 01 Jan 2024 00:00:00 GMT"}));
    EXPECT_TRUE(cache.isVersionCached("General_a.glb", 1));
    EXPECT_FALSE(cache.isVersionCached("General_a.glb", 2));
    auto e = cache.entry("General_a.glb", 1);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->size, 1000u);
    EXPECT_EQ(e->validators.etag, "\"tag-1\"");
    EXPECT_EQ(e->validators.lastModified, "Mon, 01 Jan 2024 00:00:00 GMT");
    EXPECT_EQ(e->digest, BundleCache::digestOf(bytesOf(1000, 7).data(), 1000));
    EXPECT_EQ(cache.check("General_a.glb", 1, true), BundleCache::Integrity::Intact);
    EXPECT_EQ(cache.open("General_a.glb", 1), bytesOf(1000, 7));
    EXPECT_EQ(cache.usedBytes(), 1000u);

    // Storing again replaces the entry, with the new version texts.
    ASSERT_TRUE(cache.store("General_a.glb", 1, bytesOf(500, 8), {"\"tag-2\"", ""}));
    EXPECT_EQ(cache.entry("General_a.glb", 1)->validators.etag, "\"tag-2\"");
    EXPECT_EQ(cache.open("General_a.glb", 1), bytesOf(500, 8));
    EXPECT_EQ(cache.entries().size(), 1u);
}

// Each case harms a freshly stored bundle in one way, then runs the quick check, the full check
// and open() on it, in that order.
TEST_F(BundleCacheTest, ADamagedCopyIsToldApartAndRemovedWhenOpened) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& bundle, const std::filesystem::path& record)> damage;
        bool quickSees;  // a size check alone finds it
    };
    const Case cases[] = {
        {"cut short", [](auto& bundle, auto&) { std::filesystem::resize_file(bundle, 600); }, true},
        {"bytes changed, same size",
         [](auto& bundle, auto&) {
             // Opening with both in and out keeps the existing content. With out alone the file
             // would be emptied, and the case would test a changed size instead.
             std::fstream f(bundle, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(10);
             // Byte 10 goes from 7 to 99 and the file stays at 1000 bytes, so only the full check,
             // which looks at the content, can notice.
             f.put(static_cast<char>(99));
         },
         false},
        {"record lost", [](auto&, auto& record) { std::filesystem::remove(record); }, true},
        {"record unreadable", [](auto&, auto& record) { std::ofstream(record, std::ios::trunc) << "{not json"; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored anew in each round, because open() at the end of the round before removed it.
        ASSERT_TRUE(cache.store("General_b.glb", 1, bytesOf(1000, 7)));
        auto bundle = cache.fileFor("General_b.glb", 1);
        c.damage(bundle, std::filesystem::path(bundle).replace_extension(".record"));
        EXPECT_EQ(cache.check("General_b.glb", 1, false),
                  c.quickSees ? BundleCache::Integrity::Damaged : BundleCache::Integrity::Intact);
        // Still Damaged and not Missing, which shows that the quick check before it left the files
        // in place.
        EXPECT_EQ(cache.check("General_b.glb", 1, true), BundleCache::Integrity::Damaged);
        EXPECT_FALSE(cache.open("General_b.glb", 1));
        // Missing now, because open() refused the copy and removed it. A bundle whose record is
        // gone counts as Damaged until then, not as Missing.
        EXPECT_EQ(cache.check("General_b.glb", 1, true), BundleCache::Integrity::Missing);
    }
}

TEST_F(BundleCacheTest, TheLimitDropsTheLeastRecentlyOpenedButNeverTheOneOnScreen) {
    // Room for exactly three bundles of 1000, and being exactly full is allowed: the first three
    // stores drop nothing.
    cache.setLimit(3000);
    ASSERT_TRUE(cache.store("A", 1, bytesOf(1000, 1)));
    ASSERT_TRUE(cache.store("B", 1, bytesOf(1000, 2)));
    ASSERT_TRUE(cache.store("C", 1, bytesOf(1000, 3)));
    ASSERT_TRUE(cache.open("A", 1));  // A is now the most recently opened; B the least

    // 3000 + 1000 is over the limit by one bundle, so only B goes. From the oldest use to the
    // newest, the order is then C, A, D.
    ASSERT_TRUE(cache.store("D", 1, bytesOf(1000, 4)));
    EXPECT_FALSE(cache.isVersionCached("B", 1));
    for (const char* kept : {"A", "C", "D"}) EXPECT_TRUE(cache.isVersionCached(kept, 1)) << kept;
    EXPECT_LE(cache.usedBytes(), cache.limit());

    // C is the least recently opened now, but it is on screen: A and then D make room instead.
    cache.setOnScreen("C");
    // 3000 + 1500 = 4500. Dropping A leaves 3500, still too much, and dropping D leaves 2500,
    // which fits.
    ASSERT_TRUE(cache.store("E", 1, bytesOf(1500, 5)));
    EXPECT_TRUE(cache.isVersionCached("C", 1));
    EXPECT_FALSE(cache.isVersionCached("A", 1));
    EXPECT_FALSE(cache.isVersionCached("D", 1));
    EXPECT_TRUE(cache.isVersionCached("E", 1));
    EXPECT_LE(cache.usedBytes(), cache.limit());

    // What cannot fit beside the one on screen, or at all, is not kept, and nothing else is lost.
    EXPECT_FALSE(cache.store("F", 1, bytesOf(2500, 6)));
    EXPECT_FALSE(cache.store("G", 1, bytesOf(3500, 6)));
    EXPECT_TRUE(cache.isVersionCached("C", 1));
    EXPECT_TRUE(cache.isVersionCached("E", 1));
    EXPECT_FALSE(cache.isVersionCached("F", 1));
    EXPECT_FALSE(cache.isVersionCached("G", 1));

    // Clears everything, including C, although it is still marked as on screen: that mark holds
    // off the limit, not this call.
    cache.removeAll();
    EXPECT_EQ(cache.usedBytes(), 0u);
    EXPECT_TRUE(cache.entries().empty());
}
