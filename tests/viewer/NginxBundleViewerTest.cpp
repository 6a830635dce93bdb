// The kept-bundle flow against a standard static web server: Debian's nginx serves the bundle
// with its own validators, and the app keeps, checks and reloads it as from the reference back end.

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/UiModule.h"
#include "tests/support/NginxProcess.h"
#include "tests/viewer/KeptBundleViewer.h"

namespace {

class NginxBundleViewer : public KeptBundleViewer {
protected:
    // nginx answers with the reference back end's certificate, the one the app already trusts.
    NginxBundleViewer() { serveFrom(nginx.root(), nginx.origin()); }

    // Serves from nginx's /dated/ location, which sends Last-Modified but no ETag.
    void serveDated() {
        serveFrom(nginx.root(), nginx.origin() + "/dated");
        nginx.publish(servedFile());
    }
    // A new version as nginx sees it: other bytes, and a later modification time than the kept
    // copy's Last-Modified (nginx compares whole seconds, and the test runs within one).
    void publishNewVersion() {
        publishChanged();
        std::filesystem::last_write_time(servedFile(), std::filesystem::last_write_time(servedFile()) + std::chrono::seconds(2));
        nginx.publish(servedFile());
    }

    testing_support::NginxProcess nginx{server.data() / "cert.pem", server.data() / "key.pem"};
};

}  // namespace

TEST_F(NginxBundleViewer, KeepsTheBundleAndA304FromNginxKeepsTheCopy) {
    struct Case {
        const char* what;
        bool dated;
        const char* path;
    };
    for (const Case& c : {Case{"ETag and Last-Modified", false, "/demo/Line7.glb"},
                          Case{"Last-Modified alone", true, "/dated/demo/Line7.glb"}}) {
        SCOPED_TRACE(c.what);
        if (c.dated) serveDated();
        log.clear();
        open();
        ASSERT_TRUE(log.contains(std::string("[HttpDownload] GET ") + c.path + " 200")) << nginx.errorLog();
        auto first = kept();
        ASSERT_TRUE(first) << "a bundle that downloaded from nginx and loaded is kept";
        EXPECT_EQ(first->size, served().size());
        EXPECT_EQ(first->validators.etag.empty(), c.dated);
        EXPECT_FALSE(first->validators.lastModified.empty());

        log.clear();
        open();
        EXPECT_TRUE(log.contains("[AssetBundleController] Opened the copy kept on this device."));
        EXPECT_TRUE(log.contains(std::string("[HttpDownload] GET ") + c.path + " 304 (not modified)"));
        EXPECT_TRUE(log.contains("[KeptBundleCheck] The copy on this device is current."));
        EXPECT_EQ(kept()->digest, first->digest);
        EXPECT_EQ(GameObject::find("NewerModelBanner"), nullptr);
    }
}

TEST_F(NginxBundleViewer, AChangedBundleOnNginxReplacesTheCopyAndReloads) {
    for (bool dated : {false, true}) {
        SCOPED_TRACE(dated ? "Last-Modified alone" : "ETag and Last-Modified");
        if (dated) serveDated();
        log.clear();
        open();
        ASSERT_TRUE(kept()) << nginx.errorLog();
        ASSERT_EQ(GameObject::findWithTag("machine")->name(), "Cratewise");

        publishNewVersion();
        open();
        EXPECT_TRUE(log.contains("[AssetBundleController] Opened the copy kept on this device."));
        EXPECT_EQ(kept()->digest, BundleCache::digestOf(reinterpret_cast<const unsigned char*>(served().data()), served().size()));
        GameObject* banner = GameObject::find("NewerModelBanner");
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(engine::UiModule::displayedText(*banner), "A newer model is available — Reload");

        log.clear();
        banner->getComponent<engine::Button>()->click();
        settle();
        EXPECT_EQ(GameObject::findWithTag("machine")->name(), "Generated");
        EXPECT_EQ(GameObject::find("NewerModelBanner"), nullptr);
        // And the new copy is current for nginx on the next check.
        log.clear();
        open();
        EXPECT_TRUE(log.contains("304 (not modified)"));
        EXPECT_EQ(GameObject::find("NewerModelBanner"), nullptr);
    }
}
