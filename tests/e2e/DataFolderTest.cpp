// The data folder as anyone with access to it may leave it: links, FIFOs, huge files, out-of-range
// numbers, a second app on it. Each case runs the real program on a real folder (and, where the
// flow calls it, the reference back end over TLS).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "tests/e2e/AppRun.h"
#include "tests/support/TestEngine.h"

namespace fs = std::filesystem;
using testing_support::ProcessResult;
using testing_support::ServerProcess;
using testing_support::TempFolder;

namespace {

const fs::path kDemoBundles = PARTSVIEW_DEMO_BUNDLES;

bool says(const ProcessResult& r, const std::string& fragment) { return r.output.find(fragment) != std::string::npos; }

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every entry below the folder (links as links) with its bytes or its target.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(e.path(), folder).string();
        if (e.is_symlink()) out[name] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file()) out[name] = read(e.path());
        else out[name] = "(folder)";
    }
    return out;
}

// A file of that size that takes no disk space.
void sparseFile(const fs::path& p, std::uintmax_t bytes) {
    std::ofstream(p) << "{";
    fs::resize_file(p, bytes);
}

// The app's own name for a kept entry's record, found after a run kept it.
fs::path onlyRecord(const fs::path& cache) {
    fs::path found;
    for (const auto& e : fs::directory_iterator(cache))
        if (e.path().extension() == ".record") found = e.path();
    return found;
}

ProcessResult offlineRun(const TempFolder& folder, const std::string& script, const std::string& scene = "Login",
                         std::chrono::seconds limit = std::chrono::seconds(30)) {
    auto file = folder.path() / "script.txt";
    std::ofstream(file) << script;
    return testing_support::runProcess({PARTSVIEW_BINARY, "--headless", "--offline", "--data-dir", (folder.path() / "data").string(),
                                        "--scene", scene, "--script", file.string()},
                                       limit);
}

class KeptMachineFolder {
public:
    KeptMachineFolder() : app_(server_, folder_.path() / "data") {
        for (const char* f : {"General_cratewise.glb", "iOS_cratewise.glb"})
            fs::copy_file(kDemoBundles / f, server_.bundles() / "demo" / f, fs::copy_options::overwrite_existing);
    }
    // Signs in and opens the demo crate once, which keeps it.
    ProcessResult keepCrate() {
        return app_.script(signIn() + "tap Machine\nframes 4\ntap MachinePanel\nwait 3\n"
                           "expect-log [AssetBundleController] The machine is kept on this device (83 KB).\n");
    }
    std::string signIn() const {
        return "type InputEmail " + server_.seedEmail() + "\ntype InputPassword " + server_.seedPassword() +
               "\ntap LoginButton\nframes 2\n";
    }
    const AppRun& app() const { return app_; }
    fs::path cache() const { return folder_.path() / "data" / "bundle-cache"; }
    const TempFolder& folder() const { return folder_; }

private:
    ServerProcess server_;
    TempFolder folder_;
    AppRun app_;
};

}  // namespace

// A session file that is a FIFO (it hung the start for good), far larger than a session can be
// (read whole before, 1.1 GB for 200 MB), or a link to a session elsewhere is refused with one
// line naming it, and the start goes on empty.
TEST(DataFolder, ASessionFileThatIsNoPlainSmallFileOfTheFolderIsRefusedAndTheStartGoesOn) {
    struct Case {
        const char* name;
        void (*plant)(const fs::path& session, const fs::path& elsewhere);
        const char* reason;
    };
    const Case cases[] = {
        {"fifo", [](const fs::path& s, const fs::path&) { ASSERT_EQ(::mkfifo(s.c_str(), 0600), 0); }, "it is not a regular file"},
        {"huge", [](const fs::path& s, const fs::path&) { sparseFile(s, 200u << 20); },
         "more than a kept session may (16 MiB)"},
        {"link",
         [](const fs::path& s, const fs::path& elsewhere) {
             std::ofstream(elsewhere) << R"({"scene":"Login","basket":[{"machine":"M","part":"Lid","text":"Lid","amount":2}]})";
             fs::create_symlink(elsewhere, s);
         },
         "it is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        fs::create_directories(folder.path() / "data");
        const fs::path session = folder.path() / "data" / "session.json";
        c.plant(session, folder.path() / "elsewhere.json");
        auto run = offlineRun(folder, "frames 3\nexpect-log Current scene: Login\n", "Login", std::chrono::seconds(20));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(says(run, "[DataFile] " + session.string() + " is not read: ")) << run.output;
        EXPECT_TRUE(says(run, c.reason)) << run.output;
        EXPECT_FALSE(says(run, "[Session] Restoring")) << run.output;
    }
}

// Numbers far outside their type's range in a kept session (1e300 read as an int was undefined
// behaviour) leave those values at their defaults; the rest is restored. What the app then keeps
// when paused again (and killed) shows what it took in.
TEST(DataFolder, OutOfRangeNumbersInAKeptSessionFallBackToTheirDefaults) {
    TempFolder folder;
    fs::create_directories(folder.path() / "data");
    const fs::path session = folder.path() / "data" / "session.json";
    std::ofstream(session) << R"({"scene":"basket","machine":{"id":1e300,"name":"Crate","path":"p","parentCount":-1e300},)"
                           << R"("basket":[{"machine":"Crate","part":"Lid","text":"Lid","amount":1e300},)"
                           << R"({"machine":"Crate","part":"Hinge","text":"Hinge","amount":3}]})";
    auto run = offlineRun(folder, "frames 3\nexpect-log [Session] Restoring\npause\nwait 600\n", "basket",
                          std::chrono::seconds(10));
    EXPECT_EQ(run.exitCode, -1) << run.output;
    const auto kept = nlohmann::json::parse(read(session));
    EXPECT_EQ(kept["machine"]["id"], 0);
    EXPECT_EQ(kept["machine"]["parentCount"], 2);
    EXPECT_EQ(kept["machine"]["name"], "Crate");
    ASSERT_EQ(kept["basket"].size(), 2u) << kept.dump();
    EXPECT_EQ(kept["basket"][0]["amount"], 1);
    EXPECT_EQ(kept["basket"][1]["amount"], 3);
}

// "Remove all" on a cache folder that is a link to another folder deleted every *.bundle and
// *.record there; the link is now refused with a line and nothing behind it is touched.
TEST(DataFolder, ACacheFolderThatIsALinkIsNeitherReadNorEmptied) {
    TempFolder folder;
    const fs::path photos = folder.path() / "photos";
    fs::create_directories(photos);
    std::ofstream(photos / "photos.bundle") << "holiday";
    std::ofstream(photos / "notes.record") << "shopping";
    // Even a file named as the cache names its own is someone else's behind a link.
    std::ofstream(photos / "0123456789abcdef0123456789abcdef01234567-v1.bundle") << "mine";
    fs::create_directories(folder.path() / "data");
    fs::create_symlink(photos, folder.path() / "data" / "bundle-cache");
    const auto before = contents(photos);

    auto run = offlineRun(folder, "frames 3\nexpect Space No machines are kept on this device\ntap RemoveAll\nframes 2\n", "Settings");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(says(run, "[BundleCache] The cache folder " + (folder.path() / "data" / "bundle-cache").string() +
                              " is a symbolic link or no folder")) << run.output;
    EXPECT_EQ(contents(photos), before);
    EXPECT_TRUE(fs::is_symlink(folder.path() / "data" / "bundle-cache"));
}

// A FIFO among the records (it kept a kept machine from opening and held the shutdown for 17 s)
// is passed over; the machine opens from its copy at once.
TEST(DataFolder, AFifoAmongTheRecordsDoesNotKeepAKeptMachineFromOpening) {
    KeptMachineFolder crate;
    auto kept = crate.keepCrate();
    ASSERT_EQ(kept.exitCode, 0) << kept.output;
    const fs::path other = crate.cache() / "ffffffffffffffffffffffffffffffffffffffff-v1.record";
    ASSERT_EQ(::mkfifo((crate.cache() / "zz.record").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(other.c_str(), 0600), 0);

    const auto start = std::chrono::steady_clock::now();
    auto offline = crate.app().script("frames 2\ntap Machine\nframes 4\ntap MachinePanel\nwait 1\n"
                                      "expect-log [AssetBundleController] Opened the copy kept on this device.\n",
                                      {"--offline"}, "Login", {});
    EXPECT_EQ(offline.exitCode, 0) << offline.output;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_TRUE(says(offline, other.string() + " is not read: it is not a regular file")) << offline.output;
}

// The entry's own record as a FIFO (it hung the app), 300 MB (the machine never opened, 1.3 GB) or
// a link: refused with a line, the copy counts as damaged, and the machine is downloaded again.
TEST(DataFolder, AKeptEntrysRecordThatIsNoPlainSmallFileCountsAsDamaged) {
    struct Case {
        const char* name;
        void (*plant)(const fs::path& record);
        const char* reason;
    };
    const Case cases[] = {
        {"fifo",
         [](const fs::path& r) {
             fs::remove(r);
             ASSERT_EQ(::mkfifo(r.c_str(), 0600), 0);
         },
         "it is not a regular file"},
        {"huge", [](const fs::path& r) { sparseFile(r, 300u << 20); }, "more than a bundle record may (64 KiB)"},
        {"link",
         [](const fs::path& r) {
             // The record itself, moved out of the folder and linked back.
             const fs::path aside = r.parent_path().parent_path().parent_path() / "record-aside";
             fs::rename(r, aside);
             fs::create_symlink(aside, r);
         },
         "it is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeptMachineFolder crate;
        auto kept = crate.keepCrate();
        ASSERT_EQ(kept.exitCode, 0) << kept.output;
        const fs::path record = onlyRecord(crate.cache());
        ASSERT_FALSE(record.empty());
        c.plant(record);

        auto again = crate.app().script("frames 2\ntap Machine\nframes 4\ntap MachinePanel\nwait 3\n"
                                        "expect-log [AssetBundleController] The machine is kept on this device (83 KB).\n",
                                        {}, "Login", {});
        EXPECT_EQ(again.exitCode, 0) << again.output;
        EXPECT_TRUE(says(again, record.string() + " is not read: ")) << again.output;
        EXPECT_TRUE(says(again, c.reason)) << again.output;
        EXPECT_FALSE(says(again, "Opened the copy kept on this device")) << again.output;
    }
}

// Two apps on one folder signed each other out; a second start now says so, exits with 1 and
// leaves every file of the folder as it was (the log too).
TEST(DataFolder, ASecondAppOnTheSameFolderStopsAndChangesNothing) {
    TempFolder folder;
    const fs::path data = folder.path() / "data";
    const fs::path script = folder.path() / "first.txt";
    // Script time runs faster than real time headless: an hour keeps the first app up for the test.
    std::ofstream(script) << "wait 3600\n";
    testing_support::BackgroundProcess first(
        {PARTSVIEW_BINARY, "--headless", "--offline", "--data-dir", data.string(), "--scene", "Login", "--script", script.string()});
    ASSERT_NE(first.waitForLine("Current scene: Login"), "") << first.output();
    // The log is the first app's to write; every other file is compared whole.
    auto withoutLog = [&] {
        auto files = contents(data);
        files.erase("partsview.log");
        // The first app's own probes of the folder (written aside, then removed) come and go.
        std::erase_if(files, [](const auto& f) { return f.first.find(".tmp.") != std::string::npos; });
        return files;
    };
    const auto before = withoutLog();

    auto second = offlineRun(folder, "frames 2\n");
    EXPECT_EQ(second.exitCode, 1) << second.output;
    EXPECT_TRUE(says(second, "PartsView is already running on this data folder.")) << second.output;
    EXPECT_EQ(withoutLog(), before);
    const std::string log = read(data / "partsview.log");
    EXPECT_EQ(log.find("already running"), std::string::npos) << "the second app wrote to the first's log";
    EXPECT_EQ(log.find("[PartsView] Version"), log.rfind("[PartsView] Version")) << "the second app wrote to the first's log";
    first.stop();

    // Once the first has ended the folder is free again.
    auto later = offlineRun(folder, "frames 2\n");
    EXPECT_EQ(later.exitCode, 0) << later.output;
}

// The text size chosen in Settings is kept in the data folder: the next start opens at it, and
// --text-scale still wins for its own run.
TEST(DataFolder, TheTextSizeChosenInSettingsHoldsAfterARestart) {
    TempFolder folder;
    fs::create_directories(folder.path() / "data");
    auto choose = offlineRun(folder, "frames 3\ntap TextSizeButton\nframes 2\ntap TextSizeCanvas/Card/160\nframes 2\n"
                                     "expect-log [TextSize] Texts at 160% (the size chosen in Settings).\n", "Settings");
    ASSERT_EQ(choose.exitCode, 0) << choose.output;

    auto again = offlineRun(folder, "frames 3\nexpect-log [TextSize] Texts at 160% (the size chosen in Settings).\n", "Menu");
    EXPECT_EQ(again.exitCode, 0) << again.output;

    auto file = folder.path() / "script.txt";
    std::ofstream(file) << "frames 3\nexpect-log [TextSize] Texts at 100% (--text-scale).\n";
    auto launch = testing_support::runProcess({PARTSVIEW_BINARY, "--headless", "--offline", "--data-dir", (folder.path() / "data").string(),
                                               "--scene", "Menu", "--text-scale", "100", "--script", file.string()},
                                              std::chrono::seconds(30));
    EXPECT_EQ(launch.exitCode, 0) << launch.output;
    EXPECT_FALSE(says(launch, "the size chosen in Settings")) << launch.output;
}
