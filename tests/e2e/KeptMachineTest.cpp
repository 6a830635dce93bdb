/*
 * Runs the app twice over one data folder, first signing in and opening a machine online, then
 * starting with --offline. The second run has only what the first left on disk, so their order
 * matters.
 */
#include <gtest/gtest.h>

#include "tests/e2e/AppRun.h"

using testing_support::ServerProcess;
using testing_support::TempFolder;

namespace {

const std::filesystem::path kDemoBundles = PARTSVIEW_DEMO_BUNDLES;

bool says(const testing_support::ProcessResult& r, const std::string& fragment) {
    return r.output.find(fragment) != std::string::npos;
}

}  // namespace

// A technician opens a machine once with network; later, with none, the machine list shows it
// as kept on the device and it opens from that copy.
TEST(KeptMachine, AMachineViewedOnceOpensOfflineFromItsPanel) {
    ServerProcess server;
    // Without overwrite_existing, copy_file fails when the target is already there.
    for (const char* f : {"General_cratewise.glb", "iOS_cratewise.glb"})
        std::filesystem::copy_file(kDemoBundles / f, server.bundles() / "demo" / f, std::filesystem::copy_options::overwrite_existing);
    TempFolder folder;
    // AppRun holds a reference to the server, so the server must outlive it. It writes script.txt
    // beside the data folder, not inside it.
    AppRun app(server, folder.path() / "data");

    auto online = app.script("type InputEmail " + server.seedEmail() + "\ntype InputPassword " + server.seedPassword() +
                             "\ntap LoginButton\nframes 2\ntap Machine\nframes 4\n"
                             "expect MachinePanel/Text Cratewise\ntap MachinePanel\nwait 3\n"
                             "expect-log [AssetBundleController] The machine is kept on this device (83 KB).\n");
    // Stops here on failure, since the offline run needs the copy and sign-in stored by this one.
    ASSERT_EQ(online.exitCode, 0) << online.output;

    // No credentials are typed: the run starts at Login and the stored sign-in leads to Menu.
    auto offline = app.script("frames 2\nexpect-log Changing to scene: Menu\ntap Machine\nframes 4\n"
                              "expect MachinePanel/AvailableOffline/Label On this device · 83 KB\n"
                              "tap MachinePanel\nwait 1\n"
                              "expect-log [AssetBundleController] Opened the copy kept on this device.\n"
                              "expect-log [AssetBundleController] The machine model object has been instantiated.\n",
                              {"--offline"});
    EXPECT_EQ(offline.exitCode, 0) << offline.output;
    // The script checks for expected lines; this checks that one is absent.
    EXPECT_FALSE(says(offline, "[HttpDownload]")) << "nothing is downloaded offline";
}
