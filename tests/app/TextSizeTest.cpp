// The text size: where it comes from (--text-scale, then the choice kept in Settings, then the
// desktop's factor), what an unreadable kept choice does, and that a choice in Settings sizes the
// open scene's texts at once and is kept.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/core/SaveData.h"
#include "app/core/ScenesManager.h"
#include "app/core/TextSize.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/input/InputInjector.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "tests/app/AppTestBase.h"

using engine::GameObject;

namespace {

// PARTSVIEW_SOURCE_DIR has to be a string literal, because it is joined to "/assets" at compile
// time.
const std::filesystem::path kAssets = PARTSVIEW_SOURCE_DIR "/assets";

// Null unsets the variable, which is a different case from setting it to an empty string. The
// final 1 makes setenv overwrite, so one case can replace the value of the case before.
void setPlatformScale(const char* value) { value ? setenv("GDK_DPI_SCALE", value, 1) : unsetenv("GDK_DPI_SCALE"); }

// The environment variable and the text scale belong to the whole process and outlive a test, so
// the fixture resets both on the way in and on the way out.
class TextSizes : public AppTest {
protected:
    // The variable is cleared before startUp, so that a scale set on the machine running the tests
    // does not decide the starting size.
    TextSizes() : AppTest(kAssets / "scenes") {
        engine::Resources::setRoot(kAssets);
        setPlatformScale(nullptr);
        TextSize::startUp(std::nullopt);
    }
    ~TextSizes() override {
        setPlatformScale(nullptr);
        TextSize::startUp(std::nullopt);
    }

    // Goes through the injected pointer at the object's place on screen, not through the button's
    // click(). A failed ASSERT leaves only this helper, and the calling test carries on.
    void tap(const char* name) {
        GameObject* o = GameObject::find(name);
        ASSERT_TRUE(o) << name;
        auto p = engine::UiModule::screenCenterOf(*o);
        ASSERT_TRUE(p) << name;
        engine::InputInjector::pointerMove(*p);
        engine::InputInjector::pointerDown(*p, 0);
        // Press and release fall in different frames, so the button is seen held before it is let
        // go.
        t.frames(1);
        engine::InputInjector::pointerUp(*p, 0);
        t.frames(2);
    }
    // Nullopt deletes the file, meaning no choice was made, while "" writes an empty file, which
    // counts as an unreadable choice. Removing a file that does not exist is no error.
    void keep(const std::optional<std::string>& value) {
        const auto file = std::filesystem::path(SaveData::SD->persistentPath) / TextSize::kFile;
        if (value) ASSERT_TRUE(SaveData::SD->save(TextSize::kFile, *value));
        else std::filesystem::remove(file);
    }
};

TEST(TextSizeValues, OnlyTheOfferedSizesAreReadAndTheDesktopFactorIsKeptInRange) {
    // White space around the number is accepted, as " 160\n" shows, but a sign or a trailing
    // character is not. 150 is a well-formed number and still gives nothing, because it is not an
    // offered size.
    const std::pair<const char*, std::optional<int>> kept[] = {
        {"100", 100}, {"130", 130}, {" 160\n", 160}, {"150", std::nullopt}, {"160%", std::nullopt},
        {"", std::nullopt}, {"-160", std::nullopt}, {"1e3", std::nullopt}, {"garbage", std::nullopt},
    };
    for (const auto& [text, percent] : kept) EXPECT_EQ(TextSize::parse(text), percent) << "\"" << text << "\"";

    // Positive numbers are clamped to 0.5 to 3, so "9" gives 3 and "0.1" gives 0.5. A negative
    // number is dropped and not clamped: "-1" gives nothing, not 0.5.
    const std::pair<const char*, std::optional<float>> platform[] = {
        {nullptr, std::nullopt}, {"", std::nullopt}, {"1.25", 1.25f}, {"2", 2.0f},
        {"9", 3.0f}, {"0.1", 0.5f}, {"abc", std::nullopt}, {"1.5x", std::nullopt}, {"-1", std::nullopt}, {"nan", std::nullopt},
    };
    for (const auto& [value, factor] : platform) {
        setPlatformScale(value);
        EXPECT_EQ(TextSize::fromEnvironment(), factor) << (value ? value : "(unset)");
    }
    // This test has no fixture to clean up after it, so it unsets the variable itself.
    setPlatformScale(nullptr);
}

// --text-scale wins, then the kept choice, then the desktop's factor, then 100%. An unreadable
// kept choice is said so in the log and left out.
TEST_F(TextSizes, TheSizeComesFromTheLaunchThenTheKeptChoiceThenTheDesktop) {
    t.engine().loadScene("Menu");
    t.frames(1);
    struct Case {
        const char* name;
        std::optional<float> launch;
        std::optional<std::string> kept;
        const char* platform;
        float expected;
        const char* logLine;
    };
    const Case cases[] = {
        {"nothing", std::nullopt, std::nullopt, nullptr, 1.0f, nullptr},
        {"the desktop", std::nullopt, std::nullopt, "1.25", 1.25f, "[TextSize] Texts at 125% (the desktop's text scale)."},
        {"the kept choice over the desktop", std::nullopt, "130", "1.25", 1.3f, "[TextSize] Texts at 130% (the size chosen in Settings)."},
        {"the launch over both", 1.5f, "130", "1.25", 1.5f, "[TextSize] Texts at 150% (--text-scale)."},
        {"an unreadable choice", std::nullopt, "huge", nullptr, 1.0f, "[TextSize] The kept text size is unreadable; texts at 100%."},
        {"an unreadable choice on a scaled desktop", std::nullopt, "", "1.25", 1.25f,
         "[TextSize] The kept text size is unreadable; texts at 125%."},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a line logged by an earlier one cannot satisfy this one.
        // The file and the variable are then put in place before startUp and applyKept run.
        log.clear();
        keep(c.kept);
        setPlatformScale(c.platform);
        TextSize::startUp(c.launch);
        TextSize::applyKept();
        EXPECT_FLOAT_EQ(engine::Text::textScale(), c.expected) << c.name;
        // Null leaves the log unchecked; only the case with no source at all uses it.
        if (c.logLine) {
            EXPECT_TRUE(log.contains(c.logLine)) << c.name;
        }
    }
}

// Settings' choice: the open scene's texts are drawn at the new size at once, the one in use is
// marked, and the choice is kept in the data folder.
TEST_F(TextSizes, AChoiceInSettingsSizesTheTextsAtOnceAndIsKept) {
    t.engine().loadScene("Settings");
    t.frames(2);
    // The same component is measured again after the choice, so the open scene has to resize it in
    // place without being reloaded.
    auto* title = GameObject::find("TopBar/Title")->getComponent<engine::Text>();
    const float designed = title->drawnSize();
    ASSERT_FALSE(GameObject::find("TextSizeCanvas"));  // the choice starts closed
    tap("TextSizeButton");
    ASSERT_TRUE(GameObject::find("TextSizeCanvas"));
    EXPECT_TRUE(GameObject::find("TextSizeCanvas/Card/100/Check"));
    EXPECT_FALSE(GameObject::find("TextSizeCanvas/Card/160/Check"));
    EXPECT_EQ(engine::UiModule::displayedText(*GameObject::find("TextSizeCanvas/Card/160")), "160%");
    tap("TextSizeCanvas/Card/160");

    EXPECT_FALSE(GameObject::find("TextSizeCanvas"));
    EXPECT_FLOAT_EQ(title->drawnSize(), designed * 1.6f);
    // Stored as the bare number, without the percent sign of the label, since parse turns "160%"
    // down.
    EXPECT_EQ(SaveData::SD->read(TextSize::kFile, false), "160");
    EXPECT_TRUE(log.contains("[TextSize] Texts at 160% (the size chosen in Settings)."));
    tap("TextSizeButton");
    EXPECT_TRUE(GameObject::find("TextSizeCanvas/Card/160/Check"));
    EXPECT_FALSE(GameObject::find("TextSizeCanvas/Card/100/Check"));
}

}  // namespace
