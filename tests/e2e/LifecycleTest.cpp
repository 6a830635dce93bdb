// The app's life on a phone, simulated: a kill while paused, a quit, a lost GL context.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <stb_image.h>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestEngine.h"

using testing_support::runProcess;
using testing_support::TempFolder;

namespace {

const std::string kApp = PARTSVIEW_BINARY;

testing_support::ProcessResult runScript(const TempFolder& data, const std::string& text, std::chrono::seconds limit,
                                         std::vector<std::string> extra = {"--headless"}) {
    auto file = data.path() / "script.txt";
    std::ofstream(file) << text;
    std::vector<std::string> argv = {kApp, "--offline", "--data-dir", (data.path() / "data").string(), "--scene",
                                     "RequestPrice", "--script", file.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return runProcess(argv, limit, {"LSAN_OPTIONS=detect_leaks=0"});
}

}  // namespace

TEST(Lifecycle, AKillWhilePausedLosesNoTypedFieldAndAQuitStartsEmpty) {
    TempFolder data;
    // Paused, then killed by the system (the time limit's SIGKILL): no clean end runs.
    auto killed = runScript(data, "type bAddress Main Street 1\nkey enter\npause\nwait 600\n",
                            std::chrono::seconds(10));
    EXPECT_EQ(killed.exitCode, -1) << killed.output;
    ASSERT_TRUE(std::filesystem::exists(data.path() / "data" / "session.json")) << killed.output;

    auto back = runScript(data, "expect bAddress Main Street 1\nquit\n", std::chrono::seconds(60));
    EXPECT_EQ(back.exitCode, 0) << back.output;
    EXPECT_NE(back.output.find("[Session] Restoring"), std::string::npos) << back.output;

    // The user quit: the next start finds nothing kept.
    EXPECT_FALSE(std::filesystem::exists(data.path() / "data" / "session.json"));
    auto fresh = runScript(data, "frames 2\nquit\n", std::chrono::seconds(60));
    EXPECT_EQ(fresh.exitCode, 0) << fresh.output;
    EXPECT_EQ(fresh.output.find("[Session] Restoring"), std::string::npos) << fresh.output;
}

TEST(Lifecycle, ALostContextIsDrawnAgainFromTheSceneData) {
    TempFolder data;
    const auto before = data.path() / "before.png", after = data.path() / "after.png";
    auto r = runScript(data,
                       "frames 5\nscreenshot " + before.string() + "\nlose-context\nframes 5\nscreenshot " + after.string() +
                           "\nexpect-log Every GPU resource was made again\n",
                       std::chrono::seconds(120), {"--offscreen", "--screen", "540x960"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0, n = 0;
    unsigned char* a = stbi_load(before.string().c_str(), &w1, &h1, &n, 4);
    unsigned char* b = stbi_load(after.string().c_str(), &w2, &h2, &n, 4);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(w1, w2);
    ASSERT_EQ(h1, h2);
    // The same form on the new context: nearly every pixel as before, and not one flat colour.
    std::size_t same = 0, total = static_cast<std::size_t>(w1) * static_cast<std::size_t>(h1), dark = 0;
    for (std::size_t i = 0; i < total; ++i) {
        bool eq = true;
        for (int c = 0; c < 3; ++c) eq = eq && std::abs(a[i * 4 + static_cast<std::size_t>(c)] - b[i * 4 + static_cast<std::size_t>(c)]) <= 2;
        same += eq;
        dark += b[i * 4] < 100;  // text and the primary button
    }
    EXPECT_GT(same, total * 99 / 100);
    EXPECT_GT(dark, total / 200);
    stbi_image_free(a);
    stbi_image_free(b);
}
