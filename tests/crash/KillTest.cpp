// The files the app keeps in its data folder survive the app being killed at any moment, and a
// full or read-only folder costs nothing already stored. store_writer (beside this test) writes
// each kind through the app's own store code; this test kills it (SIGKILL) at random moments.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEngine.h"

namespace {

using testing_support::BackgroundProcess;
using testing_support::ChildLimits;
using testing_support::ProcessResult;
using testing_support::runProcess;
using testing_support::TempFolder;

struct Kind {
    const char* name;
    int killWithinMs;  // the kill comes at a random moment this long after the writes began
    bool freshFolder;  // every round starts on an empty folder (the first start's writes)
    bool mayDrop;      // a cut write may leave an entry that is dropped (the bundle cache)
};

// One write takes a few milliseconds (every write is flushed to disk); the windows span several.
const Kind kKinds[] = {
    {"settings", 25, false, false},     // settings.json
    {"credentials", 30, false, false},  // token.txt and bearer.txt, sealed with the credential key
    {"key", 12, true, false},           // .credential-key, made by the first sealed write
    {"machines", 30, false, false},     // machines.txt: the kept machine list
    {"bundle", 80, false, true},        // bundle-cache/: a bundle and its record
    {"log", 15, false, false},          // partsview.log
    {"session", 30, false, false},      // session.json
};

int roundsPerKind() {
    // PV_KILL_ROUNDS for a long run; the default keeps CI quick (about 100 kills in all).
    if (const char* v = std::getenv("PV_KILL_ROUNDS"); v && std::atoi(v) > 0) return std::atoi(v);
    return 15;
}

// The value after "read " in a writer's output ("" when it said none).
std::string readValue(const std::string& output) {
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("read ", 0) == 0) return line.substr(5);
    return "";
}

std::optional<long> lastDone(const std::string& output) {
    std::optional<long> last;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("done ", 0) == 0) last = std::stol(line.substr(5));
    return last;
}

ProcessResult readBack(const Kind& kind, const std::filesystem::path& data) {
    return runProcess({STORE_WRITER, kind.name, data.string(), "read"}, std::chrono::seconds(60));
}

// Files of the folder that no kill may leave: a kept file cut to nothing; with `temporaries`
// (after a start) also a temporary file of a cut write, which would pile up unseen by the
// cache's space limit.
std::string strayFiles(const std::filesystem::path& data, bool temporaries) {
    std::string stray;
    for (const auto& e : std::filesystem::recursive_directory_iterator(data)) {
        if (!e.is_regular_file()) continue;
        const std::string name = e.path().filename().string();
        if (name.find(".tmp.") != std::string::npos) {
            if (temporaries) stray += " " + name + " (a write's temporary file)";
        } else if (e.file_size() == 0 && name != "partsview.log") {
            stray += " " + name + " (empty)";
        }
    }
    return stray;
}

// What a kill may leave of one kind, judged by what the next start reads.
class KillJudge {
public:
    explicit KillJudge(std::string stored) : stored_(stored), storedSecond_(std::move(stored)) {}

    // The writer said it had finished `done` (or nothing, having begun `first`) when killed.
    void killed(std::optional<long> done, long first, std::string writerOutput) {
        oldValue_ = done ? std::to_string(*done) : stored_;
        newValue_ = std::to_string(done ? *done + 1 : first);
        writerOutput_ = std::move(writerOutput);
        pending_ = true;
    }
    bool pending() const { return pending_; }

    // Done L: L or the L+1 being written. Nothing done: the old value or the first new one.
    void judge(const std::string& readBack, bool mayDrop, const std::string& readOutput) {
        pending_ = false;
        std::string value = readBack, second = readBack;
        // The pair's second file (bearer.txt) may still hold a value from before the first
        // file's: the one it held, or the write just before in the same run.
        if (const auto at = readBack.find(" after "); at != std::string::npos) {
            value = readBack.substr(0, at);
            second = readBack.substr(at + 7);
            EXPECT_TRUE(second == storedSecond_ || std::to_string(std::stol(value) - 1) == second)
                << "the second file holds " << second << " beside " << value;
        }
        if (value == newValue_) {
            ++sawNew;
        } else if (value == oldValue_) {
            ++sawOld;
        } else if (mayDrop && value == "dropped") {
            ++dropped;
        } else {
            ADD_FAILURE() << "read '" << value << "', expected " << oldValue_ << " or " << newValue_
                          << "\nkilled writer: " << writerOutput_ << "\nnext start: " << readOutput;
        }
        stored_ = value == "dropped" ? "none" : value;
        storedSecond_ = value == "dropped" ? "none" : second;
    }

    static inline int sawNew = 0, sawOld = 0, dropped = 0;

private:
    std::string stored_, storedSecond_;
    std::string oldValue_, newValue_, writerOutput_;
    bool pending_ = false;
};

}  // namespace

TEST(KeptFiles, EveryKindHoldsItsOldOrNewValueWhenKilledWhileWriting) {
    std::mt19937 random(std::random_device{}());
    const int rounds = roundsPerKind();
    int kills = 0;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        TempFolder root;
        const auto data = root.path() / "data";
        if (!kind.freshFolder) {
            // A first value in place, so that every kill replaces one.
            const ProcessResult first = runProcess({STORE_WRITER, kind.name, data.string(), "once", "0"});
            ASSERT_EQ(first.exitCode, 0) << first.output;
        }
        KillJudge judge(kind.freshFolder ? "none" : "0");
        long next = 1;
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            if (kind.freshFolder) {
                std::filesystem::remove_all(data);
                judge = KillJudge("none");
            }
            BackgroundProcess writer({STORE_WRITER, kind.name, data.string(), std::to_string(next)});
            ASSERT_FALSE(writer.waitForLine("ready", std::chrono::seconds(60)).empty()) << writer.output();
            // Its start read what the last kill left.
            if (judge.pending()) judge.judge(readValue(writer.output()), kind.mayDrop, writer.output());
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, kind.killWithinMs * 1000)(random)));
            writer.kill();
            ++kills;
            ASSERT_EQ(writer.output().find("failed:"), std::string::npos) << writer.output();
            const auto done = lastDone(writer.output());
            judge.killed(done, next, writer.output());
            EXPECT_EQ(strayFiles(data, false), "");
            next = (done ? *done : next - 1) + 3;  // past every value this round may have begun
            if (kind.freshFolder || round + 1 == rounds) {
                const ProcessResult after = readBack(kind, data);
                ASSERT_EQ(after.exitCode, 0) << after.output;
                judge.judge(readValue(after.output), kind.mayDrop, after.output);
                // That start removed what every cut write left.
                EXPECT_EQ(strayFiles(data, true), "");
            }
        }
    }
    std::cout << "[kills] " << kills << " kills over " << std::size(kKinds) << " kinds: " << KillJudge::sawNew
              << " found the new value, " << KillJudge::sawOld << " the old one, " << KillJudge::dropped
              << " a cut cache entry, dropped" << std::endl;
}

namespace {

// A folder the app cannot write to, made the way this machine allows; the name says which.
class UnwritableFolder {
public:
    enum class How { Full, ReadOnly };

    UnwritableFolder(std::filesystem::path folder, How how) : folder_(std::move(folder)) {
        if (how == How::Full) {
            // Every write to a file fails with EFBIG, as ENOSPC on a full disk.
            limits_.fileSizeBytes = 0;
            way_ = "file size limit 0 (writes fail as on a full disk)";
            reason_ = "File too large";
        } else if (::geteuid() != 0) {
            chmodAll(S_IRUSR | S_IXUSR);
            way_ = "folders made 0500";
            reason_ = "Permission denied";
        } else if (std::system(("mount --bind '" + folder_.string() + "' '" + folder_.string() +
                                "' 2>/dev/null && mount -o remount,bind,ro '" + folder_.string() + "' 2>/dev/null")
                                   .c_str()) == 0) {
            mounted_ = true;
            way_ = "a read-only bind mount (root ignores 0500)";
            reason_ = "Read-only file system";
        } else {
            // Root passes over modes and this machine refuses mounts: writes fail on the size limit.
            std::system(("umount '" + folder_.string() + "' 2>/dev/null").c_str());
            limits_.fileSizeBytes = 0;
            way_ = "file size limit 0 (root ignores 0500 and cannot mount here)";
            reason_ = "File too large";
        }
    }
    ~UnwritableFolder() {
        if (mounted_) std::system(("umount '" + folder_.string() + "'").c_str());
        if (chmodded_) chmodAll(S_IRWXU);
    }
    const ChildLimits& limits() const { return limits_; }
    const std::string& way() const { return way_; }
    // The system's error text a refused write gives.
    const std::string& reason() const { return reason_; }

private:
    void chmodAll(mode_t mode) {
        chmodded_ = true;
        std::vector<std::filesystem::path> folders{folder_};
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder_))
            if (e.is_directory()) folders.push_back(e.path());
        for (const auto& f : folders) ::chmod(f.c_str(), mode);
    }

    std::filesystem::path folder_;
    ChildLimits limits_;
    std::string way_;
    std::string reason_;
    bool mounted_ = false;
    bool chmodded_ = false;
};

}  // namespace

// Each kind's write on a full and on a read-only folder fails with the system's reason in the
// log, and the value stored before is still there (the cache entry too).
TEST(KeptFiles, AFullOrReadOnlyFolderLosesNothingStoredAndLogsWhy) {
    struct Case {
        const char* kind;
        const char* logged;  // the log line that says why
    };
    const Case cases[] = {{"settings", "[Settings] "},
                          {"credentials", "[SaveData] Failed to save saveData: "},
                          {"machines", "[SaveData] Failed to save saveData: "},
                          {"bundle", "[BundleCache] "},
                          {"session", "[Session] What is in hand could not be kept: "}};
    for (auto how : {UnwritableFolder::How::Full, UnwritableFolder::How::ReadOnly}) {
        for (const Case& c : cases) {
            TempFolder root;
            const auto data = root.path() / "data";
            ASSERT_EQ(runProcess({STORE_WRITER, c.kind, data.string(), "once", "1"}).exitCode, 0);
            UnwritableFolder folder(data, how);
            SCOPED_TRACE(std::string(c.kind) + " on " + folder.way());
            const ProcessResult refused = runProcess({STORE_WRITER, c.kind, data.string(), "once", "2"},
                                                     std::chrono::seconds(60), {}, folder.limits());
            EXPECT_NE(refused.output.find(c.logged), std::string::npos) << refused.output;
            EXPECT_NE(refused.output.find(folder.reason()), std::string::npos) << refused.output;
            EXPECT_EQ(readValue(refused.output), "1");
            const ProcessResult after = runProcess({STORE_WRITER, c.kind, data.string(), "read"},
                                                   std::chrono::seconds(60), {}, folder.limits());
            EXPECT_EQ(readValue(after.output), "1") << after.output;
        }
    }
}
