#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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

// A newer model that cannot be kept (the disk is full: every file write past 64 KiB fails, as
// EFBIG under the child's file-size limit) dropped without a word before. Now the banner says
// so, the kept copy stays as it was, and the banner opens the newer model for this visit.
TEST(KeptMachine, ANewerModelThatCannotBeKeptIsSaidSoAndOpensForThisVisit) {
    ServerProcess server;
    const auto demo = server.bundles() / "demo";
    for (const char* f : {"General_cratewise.glb", "iOS_cratewise.glb"})
        std::filesystem::copy_file(kDemoBundles / f, demo / f, std::filesystem::copy_options::overwrite_existing);
    TempFolder folder;
    AppRun app(server, folder.path() / "data");
    const std::string open = "type InputEmail " + server.seedEmail() + "\ntype InputPassword " + server.seedPassword() +
                             "\ntap LoginButton\nframes 2\ntap Machine\nframes 4\ntap MachinePanel\nwait 3\n";
    auto first = app.script(open + "expect-log [AssetBundleController] The machine is kept on this device (83 KB).\n");
    ASSERT_EQ(first.exitCode, 0) << first.output;
    std::filesystem::path record;
    for (const auto& e : std::filesystem::directory_iterator(app.data() / "bundle-cache"))
        if (e.path().extension() == ".record") record = e.path();
    const auto kept = nlohmann::json::parse(testing_support::readFile(record));

    // The back end now has another model for the machine (another ETag and other bytes).
    for (const char* f : {"General_cratewise.glb", "iOS_cratewise.glb"})
        std::filesystem::copy_file(std::filesystem::path(PV_GLTF_TESTDATA) / "Duck.glb", demo / f,
                                   std::filesystem::copy_options::overwrite_existing);
    testing_support::ChildLimits full;  // room for the small files, not for the 120 KB model
    full.fileSizeBytes = 64 << 10;
    auto second = app.script("frames 2\ntap Machine\nframes 4\ntap MachinePanel\nwait 3\n"
                             "expect-log [AssetBundleController] Opened the copy kept on this device.\n"
                             "expect-log [KeptBundleCheck] The newer model could not be kept on this device for lack of space\n"
                             "expect NewerModelBanner/Label Newer model not kept: no space — Open\n"
                             "tap NewerModelBanner\nwait 3\n"
                             "expect-log [AssetBundleController] Opening the newer model held for this visit\n"
                             "expect-log [AssetBundleController] The machine model object has been instantiated.\n",
                             {}, "Login", full);
    EXPECT_EQ(second.exitCode, 0) << second.output;
    // The newer model on screen is not asked for again (nor offered again).
    const std::string notKept = "[KeptBundleCheck] The newer model could not be kept";
    EXPECT_EQ(second.output.find(notKept), second.output.rfind(notKept)) << second.output;
    const auto after = nlohmann::json::parse(testing_support::readFile(record));
    EXPECT_EQ(after["digest"], kept["digest"]) << "the kept copy changed";
    EXPECT_EQ(after["size"], kept["size"]);
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(record).replace_extension(".bundle")), kept["size"].get<std::uint64_t>());
}
