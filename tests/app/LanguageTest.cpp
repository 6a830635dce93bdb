// The app's languages: where the choice comes from, that a choice in Settings relabels every text
// at once and is kept, and that numbers, plurals and sizes follow the language.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/core/Language.h"
#include "app/core/SaveData.h"
#include "app/core/ScenesManager.h"
#include "app/machines/KeptBundles.h"
#include "engine/core/GameObject.h"
#include "engine/core/Resources.h"
#include "engine/input/InputInjector.h"
#include "engine/ui/Messages.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "tests/app/AppTestBase.h"

using engine::GameObject;

namespace {

const std::filesystem::path kAssets = PARTSVIEW_SOURCE_DIR "/assets";

std::string shown(const char* path) {
    GameObject* o = GameObject::find(path);
    auto text = o ? engine::UiModule::displayedText(*o) : std::nullopt;
    return text.value_or("<none: " + std::string(path) + ">");
}

// Runs against the shipped scenes and assets, with English as the start of each test. The language
// is set through static calls and so outlives the fixture, which is why the destructor puts
// English back for the tests that follow in the same process.
class Languages : public AppTest {
protected:
    Languages() : AppTest(kAssets / "scenes") {
        engine::Resources::setRoot(kAssets);
        Language::startUp("en");
    }
    ~Languages() override { Language::startUp("en"); }

    // Presses and releases at the middle of the object, with a frame between so that the press and
    // the release are handled apart. The object must exist, as the result of find is used at once.
    // A failed ASSERT here leaves only this helper: the calling test runs on.
    void tap(const char* name) {
        auto p = engine::UiModule::screenCenterOf(*GameObject::find(name));
        ASSERT_TRUE(p) << name;
        engine::InputInjector::pointerMove(*p);
        engine::InputInjector::pointerDown(*p, 0);
        t.frames(1);
        engine::InputInjector::pointerUp(*p, 0);
        t.frames(2);
    }
    // Reads the choice from the store itself, so a test sees what a later run would find. It goes
    // through SaveData::SD, so load a scene that carries the store's object first.
    std::optional<std::string> kept() { return SaveData::SD->read(Language::kFile, false); }
};

TEST(LanguageCodes, LocaleNamesGiveTheLanguage) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"de_DE.UTF-8", "de"}, {"nl_BE", "nl"}, {"fr_FR.UTF-8@euro", "fr"}, {"fr-BE", "fr"}, {"EN_gb", "en"},
        {"C.UTF-8", std::nullopt}, {"POSIX", std::nullopt}, {"es_ES.UTF-8", std::nullopt}, {"", std::nullopt},
    };
    // Region, encoding and modifier are dropped, "_" and "-" both end the code, and case does not
    // matter: "EN_gb" gives "en". "es_ES.UTF-8" is a proper locale but gives no code, like "C" and
    // the empty name.
    for (const auto& [locale, code] : cases) EXPECT_EQ(Language::codeOf(locale), code) << locale;
}

TEST(LanguageCodes, TheLocaleFollowsThePosixOrder) {
    struct Env {
        const char *all, *messages, *lang;
        const char* expected;
    };
    // LC_ALL wins over LC_MESSAGES, which wins over LANG. The third row sets all three, and "fr"
    // from LC_ALL is the answer; with LC_ALL unset, the second row takes "nl" from LC_MESSAGES.
    const Env cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de"},
        {nullptr, "nl_NL.UTF-8", "de_DE.UTF-8", "nl"},
        {"fr_BE.UTF-8", "nl_NL.UTF-8", "de_DE.UTF-8", "fr"},
        {nullptr, nullptr, "C.UTF-8", "en"},
        {nullptr, "", "es_ES.UTF-8", "en"},  // a language without texts: English
        {nullptr, nullptr, nullptr, "en"},
    };
    // A null value must remove the variable, as setenv takes no null; the 1 makes it replace what
    // the row before has set.
    auto set = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
    for (const Env& e : cases) {
        set("LC_ALL", e.all);
        set("LC_MESSAGES", e.messages);
        set("LANG", e.lang);
        EXPECT_EQ(Language::fromEnvironment(), e.expected) << (e.lang ? e.lang : "-");
    }
    // The environment belongs to the whole process, so the last row would reach later tests. What
    // stays is LANG as "C.UTF-8", which gives English, as the fourth row shows.
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "C.UTF-8", 1);
}

// Settings' choice: every text of the open scene changes in the same frame's drawing, the
// choice is kept and the next scene opens in it; names typed or sent by the back end stay.
TEST_F(Languages, AChoiceInSettingsRelabelsAtOnceAndIsKept) {
    t.engine().loadScene("Menu");
    t.frames(2);
    EXPECT_EQ(shown("Greeting"), "Welcome to PartsView");
    ScenesManager::SM->changeToScene(Scenes::Settings);
    t.frames(2);
    EXPECT_EQ(shown("TopBar/Title"), "Settings");
    EXPECT_EQ(shown("LanguageButton/Label"), "EN");
    ASSERT_FALSE(GameObject::find("LanguageCanvas"));  // the choice starts closed
    tap("LanguageButton");
    ASSERT_TRUE(GameObject::find("LanguageCanvas"));
    // The check mark exists only under the language in use, so finding it under "en" and not under
    // "de" tells which one is current.
    EXPECT_TRUE(GameObject::find("LanguageCanvas/Card/en/Check"));
    EXPECT_FALSE(GameObject::find("LanguageCanvas/Card/de/Check"));
    // This one tap must do everything checked below: set the language, close the choice, relabel
    // the open scene and write the file. No scene is loaded in between.
    tap("LanguageCanvas/Card/de");

    EXPECT_EQ(Language::current(), "de");
    EXPECT_FALSE(GameObject::find("LanguageCanvas"));
    EXPECT_EQ(shown("TopBar/Title"), "Einstellungen");
    EXPECT_EQ(shown("LanguageButton/Label"), "DE");
    EXPECT_EQ(shown("KeptMachines/Title"), "Maschinen auf diesem Gerät");
    EXPECT_EQ(shown("KeptMachines/Space"), "Auf diesem Gerät sind keine Maschinen gespeichert");  // set from code
    EXPECT_EQ(kept(), "de");
    EXPECT_TRUE(log.contains("[Language] The app's texts are now in de."));

    ScenesManager::SM->changeToScene(Scenes::Menu);
    t.frames(2);
    EXPECT_EQ(shown("Greeting"), "Willkommen bei PartsView");
    EXPECT_EQ(shown("Machine/Label"), "Maschinen");

    // A label code took over (a part name, a reply) is left as it was set.
    auto* greeting = GameObject::find("Greeting")->getComponent<engine::Text>();
    // The text is set past the language's own labels, as code does for a part name. The switch to
    // French must then leave this label alone while its neighbours change.
    greeting->text = "CW-5000 Förderband";
    Language::choose("fr");
    t.frames(1);
    EXPECT_EQ(shown("Greeting"), "CW-5000 Förderband");
    EXPECT_EQ(shown("Machine/Label"), "Machines");
    EXPECT_EQ(shown("Basket/Label"), "Panier");
    EXPECT_EQ(kept(), "fr");
}

// The kept choice opens the next run in it, unless --language names another for that run.
TEST_F(Languages, TheKeptChoiceOpensTheNextRunUnlessTheLaunchNamesOne) {
    t.engine().loadScene("Menu");
    t.frames(1);
    ASSERT_TRUE(SaveData::SD->save(Language::kFile, "nl"));
    // An empty code names no language for the run, so applyKept() may put the kept one in its
    // place. The scene is loaded before this because the save above needs the store.
    Language::startUp("");
    Language::applyKept();
    EXPECT_EQ(Language::current(), "nl");
    t.frames(1);
    EXPECT_EQ(shown("Settings/Label"), "Instellingen");

    // The file still holds "nl" here. A language named at the launch wins over it, so applyKept()
    // must change nothing.
    Language::startUp("de");
    Language::applyKept();
    EXPECT_EQ(Language::current(), "de");
    t.frames(1);
    EXPECT_EQ(shown("Settings/Label"), "Einstellungen");

    ASSERT_TRUE(SaveData::SD->save(Language::kFile, "xx"));  // unreadable: the locale's stays
    Language::startUp("");
    Language::applyKept();
    EXPECT_EQ(Language::current(), "en");
}

// Plurals, percentages and sizes come from the language's rules, never from pasted pieces.
TEST_F(Languages, NumbersPluralsAndSizesFollowTheLanguage) {
    auto& messages = engine::Messages::shared();
    // The two sizes go in as messages of their own, not as finished strings, so they are put into
    // words in the same language as the sentence around them. Units are decimal: 4'200'000 bytes
    // show as 4.2 MB and 2'000'000'000 as 2.0 GB.
    auto space = [&](std::int64_t count) {
        return messages.format({"settings.keptSpace",
                                {{"count", count},
                                 {"used", std::make_shared<const engine::Message>(KeptBundles::sizeOnScreen(4'200'000))},
                                 {"limit", std::make_shared<const engine::Message>(KeptBundles::sizeOnScreen(2'000'000'000))}}});
    };
    struct Case {
        const char* code;
        std::string none, one, three, percent;
    };
    const Case cases[] = {
        {"en", "No machines are kept on this device", "1 machine uses 4.2 MB of 2.0 GB", "3 machines use 4.2 MB of 2.0 GB", "80%"},
        {"nl", "Er worden geen machines op dit apparaat bewaard", "1 machine gebruikt 4,2\u00a0MB van 2,0\u00a0GB",
         "3 machines gebruiken 4,2\u00a0MB van 2,0\u00a0GB", "80%"},
        {"de", "Auf diesem Gerät sind keine Maschinen gespeichert", "1 Maschine belegt 4,2\u00a0MB von 2,0\u00a0GB",
         "3 Maschinen belegen 4,2\u00a0MB von 2,0\u00a0GB", "80\u00a0%"},
        {"fr", "Aucune machine n’est gardée sur cet appareil", "1 machine occupe 4,2\u00a0Mo sur 2,0\u00a0Go",
         "3 machines occupent 4,2\u00a0Mo sur 2,0\u00a0Go", "80\u00a0%"},
    };
    // The same Messages object serves every round: it must follow each startUp() without being
    // fetched again.
    for (const Case& c : cases) {
        Language::startUp(c.code);
        EXPECT_EQ(space(0), c.none) << c.code;
        EXPECT_EQ(space(1), c.one) << c.code;
        EXPECT_EQ(space(3), c.three) << c.code;
        EXPECT_EQ(messages.format({"common.percent", {{"value", 0.8}}}), c.percent) << c.code;
    }
    Language::startUp("en");
    // 980.0 shows without decimals, unlike the megabytes and gigabytes above, which keep one.
    EXPECT_EQ(messages.format({"size.kilobytes", {{"size", 980.0}}}), "980 KB");
    EXPECT_EQ(messages.text("no.such.key"), "no.such.key");  // shows, and the test of the scenes fails on it
}

}  // namespace
