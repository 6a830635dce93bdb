/*
 * Drives the shipped settings scene and checks two sets of speeds that are kept apart: percentages
 * joined by dashes in one text file, and fractions under separate keys in the platform's float
 * store. The fixture begins in the menu, so opening the settings is a real scene change and the
 * sliders are filled from the stores as the scene starts. Tests therefore write to a store first,
 * then open the scene, and compare sliders, labels and stored values. To have the stores read
 * again, a test must go back to the menu and open the settings once more.
 */
#include <optional>

#include "app/camera/CameraSettings.h"
#include "app/camera/Navigation.h"
#include "app/core/SaveData.h"
#include "app/core/ScenesManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/input/Input.h"
#include "engine/input/InputInjector.h"
#include "engine/platform/FloatSettings.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "tests/app/AppTestBase.h"

using engine::GameObject;

namespace {

const std::filesystem::path kAssets = PARTSVIEW_SOURCE_DIR "/assets";
constexpr const char* kFile = "settingsConfiguration.txt";

// The settings scene as it ships, on the headless platform, driven by pointer input.
class Settings : public AppTest {
protected:
    // The menu is loaded first so that SaveData::SD and ScenesManager::SM exist before a test
    // saves a payload or calls open().
    Settings() : AppTest(kAssets / "scenes") {
        engine::Resources::setRoot(kAssets);
        t.engine().loadScene("Menu");
        t.frames(1);
    }
    void open() {
        ScenesManager::SM->changeToScene(Scenes::Settings);
        t.frames(2);
    }
    // Reads the label under the slider, not the slider's value, so it checks what the user sees.
    static std::string percentage(const char* slider) {
        return GameObject::find(std::string(slider) + "/Percentage")->getComponent<engine::Text>()->text;
    }
    static engine::Slider& slider(const char* name) { return *GameObject::find(name)->getComponent<engine::Slider>(); }
    static std::optional<std::string> payload() { return SaveData::SD->read(kFile, false); }
    engine::FloatSettings& store() { return t.platform().settings(); }

    // A press and release at a fraction of the slider's width, as a finger puts it there.
    void press(const char* name, float fraction) {
        // The point lies on the slider's middle line. For a slider from x = 100 to x = 300, a
        // fraction of 0.25 gives 100 + 0.25 * 200 = 150.
        engine::UiRect r = GameObject::find(name)->getComponent<engine::RectTransform>()->screenRect();
        glm::vec2 p(r.min.x + fraction * (r.max.x - r.min.x), (r.min.y + r.max.y) / 2);
        tapAt(p);
    }
    void tap(const char* name) {
        auto p = engine::UiModule::screenCenterOf(*GameObject::find(name));
        ASSERT_TRUE(p) << name;
        tapAt(*p);
    }
    void tapAt(glm::vec2 p) {
        engine::InputInjector::pointerMove(p);
        engine::InputInjector::pointerDown(p, 0);
        t.frames(1);
        engine::InputInjector::pointerUp(p, 0);
        t.frames(2);  // a scene change takes effect at the start of the next frame
    }
};

}  // namespace

TEST_F(Settings, TheFirstOpeningWritesEightyThreeTimesAndShowsIt) {
    open();
    for (const char* s : {"rotateSlider", "zoomSlider", "swipeSlider"}) EXPECT_EQ(percentage(s), "80%") << s;
    EXPECT_EQ(payload(), "80-80-80");
    // One line for each of the three percentage sliders; a fourth would mean that one was
    // registered twice.
    EXPECT_EQ(log.count("[Navigation::appendSlider] Succesfully added new slider reference!"), 3u);
    for (const char* type : {"ROTATION", "ZOOM", "SWIPE"})
        EXPECT_TRUE(log.contains(std::string("[Navigation::Slider_onValueChanged->changeSlider] Changed [") + type +
                                 "] slider value to [80]."));
    // The stored-settings panel starts from its defaults.
    for (const char* s : {"CameraZoom", "CameraRotation", "CameraSwipe"}) EXPECT_FLOAT_EQ(slider(s).value(), 0.5f) << s;
    EXPECT_FLOAT_EQ(store().getFloat("rotationSlider"), 0.5f);

    // Whole numbers are written without decimals and others keep theirs, so 80.0 gives "80" and
    // 3.75 stays "3.75". No values give an empty string, without a dash.
    EXPECT_EQ(Navigation::formatSpeeds({}), "");
    EXPECT_EQ(Navigation::formatSpeeds({80.0f, 80.5f, 0.0f, 3.75f}), "80-80.5-0-3.75");
}

TEST_F(Settings, AStoredPayloadIsShownAndWrittenBackWithAllThreeValues) {
    struct Case {
        const char* what;
        const char* stored;
        const char* shown[3];
        const char* afterwards;
        bool error;  // the scene start ends with "[Slider:Start] "
    };
    // Each row gives the stored text, the three labels and the file after opening. A piece that is
    // missing leaves its slider at 80, but one that is no number counts as 0. An empty file
    // therefore gives 0-80-80, while a file that does not exist gives 80-80-80. In the last row
    // the fourth piece is dropped from the file and the scene's start logs an error.
    const Case cases[] = {
        {"two pieces: the third keeps 80", "50-80", {"50%", "80%", "80%"}, "50-80-80", false},
        {"not a number: 0, written back", "abc-80-80", {"0%", "80%", "80%"}, "0-80-80", false},
        {"a fraction: the whole-step slider rounds it", "80.5-70-60", {"81%", "70%", "60%"}, "81-70-60", false},
        {"beyond the range: held to 100", "150-80-80", {"100%", "80%", "80%"}, "100-80-80", false},
        {"empty: one piece that is no number", "", {"0%", "80%", "80%"}, "0-80-80", false},
        {"a fourth piece has no slider", "10-20-30-40", {"10%", "20%", "30%"}, "10-20-30", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, the error line of one row would still be in the log when a later row is
        // checked.
        log.clear();
        ASSERT_TRUE(SaveData::SD->save(kFile, std::string(c.stored)));
        open();
        EXPECT_EQ(percentage("rotateSlider"), c.shown[0]);
        EXPECT_EQ(percentage("zoomSlider"), c.shown[1]);
        EXPECT_EQ(percentage("swipeSlider"), c.shown[2]);
        EXPECT_EQ(payload(), c.afterwards);
        EXPECT_EQ(log.contains("[Slider:Start] "), c.error);
        // Leaving for the menu makes the next open() start the scene afresh, so that it reads the
        // next row's payload.
        ScenesManager::SM->changeToScene(Scenes::Menu);
        t.frames(1);
    }
}

TEST_F(Settings, TheSetForThisDevicesInputShowsAndTheOtherIsUnderADisclosure) {
    struct Case {
        bool touch;
        const char* primary;
        const char* other;
        const char* showOther;
    };
    const Case cases[] = {
        {false, "CameraSettings", "Navigation", "Show touch gesture speeds (phone, tablet)"},
        {true, "Navigation", "CameraSettings", "Show mouse and wheel speeds (desktop)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.primary);
        // Set before the scene opens, since the layout checked right after opening already depends
        // on it.
        engine::Input::setTouchDevice(c.touch);
        open();
        auto group = [](const char* panel) { return GameObject::find(panel)->getComponent<engine::CanvasGroup>(); };
        auto label = [] { return GameObject::find("OtherSpeeds/Label")->getComponent<engine::Text>()->text; };
        EXPECT_EQ(group(c.primary)->alpha, 1.0f);
        EXPECT_EQ(group(c.other)->alpha, 0.0f);
        // The folded panel is still in the scene and is merely transparent, so it must also let
        // pointer input through; otherwise it would catch presses unseen.
        EXPECT_FALSE(group(c.other)->blocksRaycasts);
        EXPECT_EQ(label(), c.showOther);
        // The set for this device sits at the top, under the title bar.
        const char* topTitle = c.touch ? "GesturesTitle" : "CameraTitle";
        const char* lowTitle = c.touch ? "CameraTitle" : "GesturesTitle";
        tap("OtherSpeeds");
        EXPECT_EQ(group(c.other)->alpha, 1.0f);
        EXPECT_TRUE(group(c.other)->blocksRaycasts);
        // rfind with position 0 matches only at the very start, so the result is 0 just when the
        // label begins with "Hide ".
        EXPECT_EQ(label().rfind("Hide ", 0), 0u) << label();
        const auto top = GameObject::find(topTitle)->getComponent<engine::RectTransform>()->canvasRect();
        const auto low = GameObject::find(lowTitle)->getComponent<engine::RectTransform>()->canvasRect();
        const auto button = GameObject::find("OtherSpeeds")->getComponent<engine::RectTransform>()->canvasRect();
        const auto kept = GameObject::find("KeptMachines")->getComponent<engine::RectTransform>()->canvasRect();
        // Canvas y grows upwards, so the higher item has the larger y. From top to bottom the
        // order is this device's set, the disclosure button, the other set, then the card of kept
        // machines.
        EXPECT_GT(top.min.y, button.max.y);
        EXPECT_GT(button.min.y, low.max.y);
        // The last slider of the lower set ends above the card of kept machines.
        const char* lastLow = c.touch ? "CameraSwipe" : "swipeSlider";
        // Touching edges are allowed here, unlike above: the slider may end exactly where the card
        // begins.
        EXPECT_GE(GameObject::find(lastLow)->getComponent<engine::RectTransform>()->canvasRect().min.y, kept.max.y);
        tap("OtherSpeeds");
        EXPECT_EQ(group(c.other)->alpha, 0.0f);
        ScenesManager::SM->changeToScene(Scenes::Menu);
        t.frames(1);
    }
    // The flag is static and would stay on for the tests that follow.
    engine::Input::setTouchDevice(false);
}

TEST_F(Settings, MovingAPercentageSliderRewritesTheWholeFileAtOnce) {
    ASSERT_TRUE(SaveData::SD->save(kFile, std::string("50-60-70")));
    open();
    tap("OtherSpeeds");  // a desktop: the gesture set is folded away
    // A quarter of the width is 25 percent. Only the middle piece changes, from 50-60-70 to
    // 50-25-70, which shows that the other two are written back with their own values. The float
    // store also has a key named "zoomSlider", and that one must keep its 0.5.
    press("zoomSlider", 0.25f);
    EXPECT_EQ(percentage("zoomSlider"), "25%");
    EXPECT_EQ(payload(), "50-25-70");
    EXPECT_TRUE(log.contains("[Navigation::Slider_onValueChanged->changeSlider] Changed [ZOOM] slider value to [25]."));
    // The other store is not touched.
    EXPECT_FLOAT_EQ(store().getFloat("zoomSlider"), 0.5f);
}

TEST_F(Settings, StoredSettingsFollowTheHalfRuleAndAMovedSliderIsStoredAtOnce) {
    // Only "swipeSlider" missing: all three become 0.5, also those present.
    store().setFloat("zoomSlider", 0.9f);
    // 0.9 and 0.2 are there to be lost: one missing key is enough to reset the whole set.
    store().setFloat("rotationSlider", 0.2f);
    open();
    for (const char* key : {"zoomSlider", "rotationSlider", "swipeSlider"}) EXPECT_FLOAT_EQ(store().getFloat(key), 0.5f) << key;
    for (const char* s : {"CameraZoom", "CameraRotation", "CameraSwipe"}) EXPECT_FLOAT_EQ(slider(s).value(), 0.5f) << s;

    // All present: shown as stored, and setting them at the start wrote nothing back.
    store().setFloat("zoomSlider", 0.2f);
    // These three values differ from each other and from 0.5, so a mixed-up key or another reset
    // would show.
    store().setFloat("rotationSlider", 0.3f);
    store().setFloat("swipeSlider", 0.4f);
    // The sliders take their values when the scene starts, so the change in the store shows only
    // after leaving and opening again.
    ScenesManager::SM->changeToScene(Scenes::Menu);
    t.frames(1);
    open();
    EXPECT_FLOAT_EQ(slider("CameraZoom").value(), 0.2f);
    EXPECT_FLOAT_EQ(slider("CameraRotation").value(), 0.3f);
    EXPECT_FLOAT_EQ(slider("CameraSwipe").value(), 0.4f);
    EXPECT_FLOAT_EQ(store().getFloat("swipeSlider"), 0.4f);

    const std::string before = payload().value_or("");
    // The set for a desktop is already open, so no tap on the disclosure is needed. The value
    // comes from a pointer position, hence the small tolerance below.
    press("CameraRotation", 0.75f);
    EXPECT_NEAR(store().getFloat("rotationSlider"), 0.75f, 1e-3f);
    // On disk at once: a new reader of the store's file sees it.
    engine::FloatSettings fromDisk(t.dataFolder() / "settings.json");
    // This second FloatSettings reads the file by itself, so the value cannot come from the memory
    // of the first.
    EXPECT_NEAR(fromDisk.getFloat("rotationSlider"), 0.75f, 1e-3f);
    EXPECT_EQ(payload(), before);  // the percentage file is the other panel's
}

TEST_F(Settings, TheTopBarsBackButtonLeavesForTheMenuOnce) {
    open();
    // Counted beforehand, so the check is on the difference: one tap must ask for exactly one
    // scene change, not one for the press and another for the release.
    const std::size_t changes = log.count("[ScenesManager] Changing to scene: Menu");
    tap("Back");
    EXPECT_EQ(t.engine().activeSceneName(), "Menu");
    EXPECT_EQ(log.count("[ScenesManager] Changing to scene: Menu"), changes + 1);
    // The scene just left is remembered.
    EXPECT_EQ(ScenesManager::SM->prevScene, Scenes::Settings);
}
