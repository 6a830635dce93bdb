/*
 * Checks that the viewer keeps a downloaded bundle on the device and what later visits do with it:
 * open it at once, ask the back end whether it is current, replace it, or drop it when damaged.
 * Each test makes a first visit to fill the cache, changes something or nothing, then visits
 * again. Results are read from the log, the cache entry and the scene.
 */
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/core/AppConfig.h"
#include "app/core/GlobalControl.h"
#include "app/core/ScenesManager.h"
#include "app/machines/KeptBundles.h"
#include "app/viewer/KeptBundleCheck.h"
#include "app/viewer/RuntimeController.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/core/BackgroundJob.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/net/NetModule.h"
#include "engine/ui/Button.h"
#include "tests/viewer/KeptBundleViewer.h"

TEST_F(KeptBundleViewer, TheNextVisitOpensTheKeptCopyAndA304KeepsIt) {
    open();
    ASSERT_TRUE(log.contains("[HttpDownload] GET /bundles/demo/Line7.glb 200"));
    // The entry is written by a worker, and open() waits for the background jobs, so it can be
    // read here.
    auto first = kept();
    ASSERT_TRUE(first) << "a bundle that downloaded and loaded is kept";
    EXPECT_EQ(first->size, served().size());
    EXPECT_FALSE(first->validators.etag.empty()) << "with the version the back end sent";
    EXPECT_TRUE(machine->AvailableOffline());

    // Both visits write to one log, so without clearing it the checks below could match lines of
    // the first.
    log.clear();
    open();
    EXPECT_TRUE(log.contains("[AssetBundleController] Opened the copy kept on this device."));
    EXPECT_NE(GameObject::findWithTag("machine"), nullptr);
    // Asked with the stored version, the back end answers 304 and the copy stays as it was.
    EXPECT_TRUE(log.contains("[HttpDownload] GET /bundles/demo/Line7.glb 304 (not modified)"));
    EXPECT_TRUE(log.contains("[KeptBundleCheck] The copy on this device is current."));
    // first is a value taken before the second visit, while kept() reads the entry anew.
    EXPECT_EQ(kept()->digest, first->digest);
    EXPECT_EQ(kept()->validators.etag, first->validators.etag);
    EXPECT_GT(kept()->lastOpened, first->lastOpened);
    EXPECT_EQ(GameObject::find("NewerModelBanner"), nullptr);
}

TEST_F(KeptBundleViewer, AChangedBundleReplacesTheKeptCopyAndTheViewerOffersAReload) {
    open();
    ASSERT_TRUE(kept());
    // The root's name tells which bundle is on screen: Cratewise for the one first served,
    // Generated for the one from publishChanged().
    ASSERT_EQ(GameObject::findWithTag("machine")->name(), "Cratewise");

    // Gives the rewritten file a later modification time than the one already fetched.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    publishChanged();
    open();
    // The old copy is on screen at once; the newer one replaces it in the cache meanwhile.
    EXPECT_TRUE(log.contains("[AssetBundleController] Opened the copy kept on this device."));
    EXPECT_EQ(GameObject::findWithTag("machine")->name(), "Cratewise");
    EXPECT_EQ(kept()->digest, BundleCache::digestOf(reinterpret_cast<const unsigned char*>(served().data()), served().size()));
    GameObject* banner = GameObject::find("NewerModelBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(engine::UiModule::displayedText(*banner), "A newer model is available — Reload");

    // Reload opens the viewer anew from the new copy; the way back still leads to the login.
    const Scenes back = ScenesManager::SM->prevScene;
    // The visit above logged the same "Opened the copy" line, which would otherwise satisfy the
    // check after the click.
    log.clear();
    banner->getComponent<engine::Button>()->click();
    // Only settle(), not open(): the click itself has to bring the viewer up again.
    settle();
    EXPECT_TRUE(log.contains("[AssetBundleController] Opened the copy kept on this device."));
    EXPECT_EQ(GameObject::findWithTag("machine")->name(), "Generated");
    EXPECT_EQ(ScenesManager::SM->prevScene, back);
    EXPECT_EQ(GameObject::find("NewerModelBanner"), nullptr);
}

TEST_F(KeptBundleViewer, ADamagedCopyIsRemovedAndDownloadedAgain) {
    open();
    ASSERT_TRUE(kept());
    struct Case {
        const char* what;
        void (*damage)(const std::filesystem::path&);
    };
    // Halving the file changes its length; overwriting the byte at offset 100 keeps it, so a
    // comparison of sizes alone would miss the second case.
    const Case cases[] = {
        {"cut short", [](const std::filesystem::path& f) { std::filesystem::resize_file(f, std::filesystem::file_size(f) / 2); }},
        {"changed bytes", [](const std::filesystem::path& f) {
             std::fstream s(f, std::ios::in | std::ios::out | std::ios::binary);
             s.seekp(100);
             s.put('X');
         }},
    };
    // The second case damages the copy that the first one downloaded again, so the order relies on
    // each pass ending with an intact file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.damage(BundleCache::shared().fileFor(KeptBundles::entryName(*machine), KeptBundles::kVersion));
        log.clear();
        open();
        EXPECT_TRUE(log.contains("[BundleCache] A kept bundle is damaged"));
        EXPECT_TRUE(log.contains("[HttpDownload] GET /bundles/demo/Line7.glb 200"));
        EXPECT_NE(GameObject::findWithTag("machine"), nullptr);
        EXPECT_EQ(BundleCache::shared().check(KeptBundles::entryName(*machine), KeptBundles::kVersion, true),
                  BundleCache::Integrity::Intact);
    }
}
