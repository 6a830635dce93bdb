/*
 * Runs the built program as a child process and judges it from outside, by its exit code, the
 * output it prints and the files it leaves in its data folder. A run that does its work ends with
 * 0, a script whose expectation fails with 1, and a command line or script that cannot be
 * understood with 2. Each run is a new process, so the folder given with --data-dir is what
 * carries state from one run to the next.
 */
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEngine.h"

using testing_support::runProcess;
using testing_support::TempFolder;

namespace {
const std::string kApp = PARTSVIEW_BINARY;
}

TEST(Program, RunsFramesHeadlessAndReportsScriptOutcomes) {
    TempFolder data;
    auto frames = runProcess({kApp, "--headless", "--frames", "5", "--data-dir", data.path().string()});
    EXPECT_EQ(frames.exitCode, 0) << frames.output;
    EXPECT_TRUE(std::filesystem::exists(data.path() / "partsview.log"));

    struct Case { std::string script; int code; std::string fragment; };
    const Case cases[] = {
        {"frames 2\nexpect-log [PartsView] Version\n", 0, ""},
        {"frames 1\n\n# the failing line is 4\nexpect-log no such line\n", 1, "script line 4"},
        {"drag 1 2\n", 2, "line 1: drag takes"},
    };
    for (const auto& c : cases) {
        auto file = data.path() / "script.txt";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before the program opens it; opening it also empties the previous case's script.
        std::ofstream(file) << c.script;
        auto r = runProcess({kApp, "--headless", "--script", file.string(), "--data-dir", data.path().string()});
        EXPECT_EQ(r.exitCode, c.code) << c.script << r.output;
        EXPECT_NE(r.output.find(c.fragment), std::string::npos) << r.output;
    }
}

TEST(Program, CommandLineMistakesAreExplained) {
    struct Case { std::vector<std::string> args; int code; std::string fragment; };
    const Case cases[] = {
        {{"--help"}, 0, "Usage: partsview"},
        {{"--version"}, 0, "partsview "},
        {{"--frames", "many"}, 2, "--frames takes a whole number"},
        {{"--data-dir"}, 2, "--data-dir needs a value"},
        {{"--bogus"}, 2, "unknown option \"--bogus\""},
        {{"--headless", "--screenshot", "x.png"}, 2, "needs a rendering backend"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {kApp};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        auto r = runProcess(argv);
        EXPECT_EQ(r.exitCode, c.code) << r.output;
        EXPECT_NE(r.output.find(c.fragment), std::string::npos) << r.output;
    }
}

namespace {

// Stored files hold a stamp on the first line and the value on the second. A missing or one-line
// file gives an empty string, so the caller's comparison fails instead of throwing.
std::string valueLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string stamp, value;
    std::getline(in, stamp);
    std::getline(in, value);
    return value;
}

}  // namespace

TEST(Program, FirstStartAsksForThePrivacyStatementOnce) {
    TempFolder data;
    const std::string dir = data.path().string();
    auto first = runProcess({kApp, "--headless", "--frames", "5", "--data-dir", dir});
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("[PrivacyStatementController:PerformPolicyCheck] File could not be found."), std::string::npos);
    EXPECT_EQ(valueLine(data.path() / "zoomSpeed.txt"), "0.5");
    EXPECT_EQ(valueLine(data.path() / "rotateSpeed.txt"), "75");

    auto script = data.path() / "accept.txt";
    std::ofstream(script) << "tap AcceptToggle\ntap AcceptButton\nframes 2\nexpect-log [ScenesManager] Changing to scene: Login\n";
    auto accept = runProcess({kApp, "--headless", "--script", script.string(), "--data-dir", dir});
    EXPECT_EQ(accept.exitCode, 0) << accept.output;
    EXPECT_EQ(valueLine(data.path() / "privacyStatement.txt"), "True");

    // The acceptance can only come from the file the previous run stored, so the same folder has
    // to be used in all three runs.
    auto second = runProcess({kApp, "--headless", "--frames", "5", "--data-dir", dir});
    EXPECT_NE(second.output.find("[PrivacyStatementController:PerformPolicyCheck] Statement has been accepted."), std::string::npos);
}

// The data folder is the user's own: one the user made and shared (mode 1777) keeps its mode,
// one that belongs to someone else is refused with a clear error before anything is written.
TEST(Program, TheDataFolderKeepsItsModeAndAnotherUsersFolderIsRefused) {
    TempFolder base;
    const auto shared = base.path() / "shared";
    // The umask can trim the mode of a new directory, so the exact mode is set separately
    // afterwards.
    std::filesystem::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    auto r = runProcess({kApp, "--headless", "--frames", "2", "--data-dir", shared.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    struct stat st {};
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    // The mask drops the file type bits but keeps the sticky bit, which is the leading 1 of 01777.
    EXPECT_EQ(st.st_mode & 07777, 01777u);

    // A folder the program makes itself is for the user alone.
    const auto fresh = base.path() / "fresh";
    r = runProcess({kApp, "--headless", "--frames", "2", "--data-dir", fresh.string()});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The stat buffer is reused, so a failure must stop here or the shared folder's mode would be
    // compared.
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // Skipping leaves the test at this point; the checks above have already run for every user.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    const auto foreign = base.path() / "foreign";
    std::filesystem::create_directory(foreign);
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    r = runProcess({kApp, "--headless", "--frames", "2", "--data-dir", foreign.string()});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find("belongs to another user"), std::string::npos) << r.output;
    // Root may write to any folder, so an empty one shows that the program's own ownership check
    // stopped it, not the file permissions.
    EXPECT_TRUE(std::filesystem::is_empty(foreign));
}
