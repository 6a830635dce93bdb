#include "engine/core/Log.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(Log, KeepsLinesInOrderAndFeedsSinks) {
    engine::Log::setEcho(false);
    engine::Log::clearHistory();
    std::vector<std::string> seen;
    int id = engine::Log::addSink([&](std::string_view l) { seen.emplace_back(l); });
    engine::Log::line("[A] one");
    engine::Log::line("[B] two");
    engine::Log::removeSink(id);
    engine::Log::line("[C] three");
    EXPECT_EQ(seen, (std::vector<std::string>{"[A] one", "[B] two"}));
    EXPECT_EQ(engine::Log::history().size(), 3u);
    EXPECT_TRUE(engine::Log::contains("two"));
    EXPECT_FALSE(engine::Log::contains("four"));
}

namespace {

std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// The log goes only into a plain file of the user's own: a link planted under its name, a
// second name of another file or a FIFO is refused, and no other file is written or re-moded.
TEST(Log, TheLogFileIsNeverALinkOrAFifoAndNoOtherFileChangesMode) {
    engine::Log::setEcho(false);
    const auto dir = std::filesystem::temp_directory_path() / ("pv-log-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto log = dir / "partsview.log";
    const auto victim = dir / "victim.txt";
    auto reset = [&] {
        engine::Log::closeFile();
        std::filesystem::remove(log);
        std::ofstream(victim) << "precious\n";
        ::chmod(victim.c_str(), 0644);
    };
    auto victimUntouched = [&] {
        EXPECT_EQ(contents(victim), "precious\n");
        struct stat st {};
        ::stat(victim.c_str(), &st);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
    };
    struct Case {
        const char* what;
        std::function<void()> plant;
    };
    const Case refused[] = {
        {"a link to a file", [&] { std::filesystem::create_symlink(victim, log); }},
        {"a dangling link", [&] { std::filesystem::create_symlink(dir / "made-by-the-link", log); }},
        {"a second name", [&] { std::filesystem::create_hard_link(victim, log); }},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        reset();
        c.plant();
        engine::Log::clearHistory();
        EXPECT_FALSE(engine::Log::setFile(log));  // returns at once: a FIFO without a reader is not waited on
        engine::Log::line("[Test] a line");
        engine::Log::closeFile();
        EXPECT_TRUE(engine::Log::contains("Not writing the log to " + log.string()));
        victimUntouched();
        EXPECT_FALSE(std::filesystem::exists(dir / "made-by-the-link"));
    }

    // A plain file is created for the user alone, appended to, and kept across runs.
    reset();
    ASSERT_TRUE(engine::Log::setFile(log));
    engine::Log::line("[Test] first");
    ASSERT_TRUE(engine::Log::setFile(log));
    engine::Log::line("[Test] second");
    engine::Log::closeFile();
    EXPECT_EQ(contents(log), "[Test] first\n[Test] second\n");
    struct stat st {};
    ::stat(log.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    victimUntouched();

    // A run killed in the middle of a line left it cut: the next run's lines start on their own.
    std::ofstream(log, std::ios::app) << "[Test] thi";
    ASSERT_TRUE(engine::Log::setFile(log));
    engine::Log::line("[Test] after the kill");
    engine::Log::closeFile();
    EXPECT_EQ(contents(log), "[Test] first\n[Test] second\n[Test] thi\n[Test] after the kill\n");
    std::filesystem::remove_all(dir);
}
