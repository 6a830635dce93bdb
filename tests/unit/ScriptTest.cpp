/*
 * Runs automation scripts through the parser and the runner on a headless engine and checks the
 * exit code, the input that a component saw and the report. A text that does not parse is never
 * run; one that does drives frames and input, and reaches objects, parts and tools through hooks
 * with fixed answers. Further tests count the frames that waits take, and inject touches directly
 * to see which finger holds which button. Each script gets an engine of its own, but the log is
 * reached through static calls, so the wait-log cases clear its history first.
 */
#include <gtest/gtest.h>

#include "engine/automation/ScriptRunner.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputInjector.h"
#include "tests/support/TestEngine.h"

using namespace engine;
using testing_support::TestEngine;

namespace {

// Writes down what input each frame brought, as a person would see it happen.
class InputRecorder : public Component {
public:
    // Entries of one frame come in the order of the checks below: buttons, scroll, back, text,
    // keys, then the pinch. The expected lists in the cases rely on it.
    std::vector<std::string> seen;
    void update() override {
        auto& s = Input::state();
        // The casts cut the fraction off, so a pointer at 390.9 would read as 390.
        auto at = [](glm::vec2 p) { return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)); };
        // Both buttons are written with the one pointer position. In a pinch that is the first
        // finger's, which is why the pinch case expects "down1 490,960" although its second finger
        // lands at 590.
        for (int b = 0; b < 2; ++b) {
            if (s.down[b]) seen.push_back("down" + std::to_string(b) + " " + at(s.pointer));
            if (s.up[b]) seen.push_back("up" + std::to_string(b) + " " + at(s.pointer));
        }
        // std::to_string writes six decimals, so a scroll of 0.5 becomes "scroll 0.500000".
        if (s.scroll != 0) seen.push_back("scroll " + std::to_string(s.scroll));
        if (s.backDown) seen.push_back("back");
        if (!s.text.empty()) seen.push_back("text " + s.text);
        for (Key k : s.keys) {
            if (k == Key::Enter) seen.push_back("enter");
            if (k == Key::F) seen.push_back("F");
            if (k == Key::Home) seen.push_back("home");
            if (k == Key::Up) seen.push_back("up");
            if (k == Key::Down) seen.push_back("down");
            if (k == Key::Plus) seen.push_back("plus");
            if (k == Key::Minus) seen.push_back("minus");
            if (k == Key::Tab) seen.push_back("tab");
            if (k == Key::BackTab) seen.push_back("shift+tab");
            if (k == Key::Space) seen.push_back("space");
        }
        // An ended touch is still listed in the frame it ends, so the last distance can be read
        // here. The pinch case ends with the fingers at 390 and 690, which gives 300.
        if (s.touches.size() == 2 && s.touches[0].phase == TouchPhase::Ended)
            seen.push_back("pinch ended at " + std::to_string(static_cast<int>(glm::distance(s.touches[0].position, s.touches[1].position))));
    }
};

// The code is 0 when the script passed, 1 when a step failed while running, and 2 when the text
// did not parse or asked for what cannot be done, such as a screenshot without rendering or a part
// that does not exist.
struct Outcome {
    int code;
    std::vector<std::string> seen;
    std::string report;
};

// Builds a small scene on a new engine, runs the text there and gathers what came of it. The
// recorder is added before the runner starts, so it sees the input from the script's first frame
// on.
Outcome runScript(const std::string& text) {
    TestEngine t;
    GameObject& o = GameObject::create("Recorder");
    GameObject& field = GameObject::create("Field");
    GameObject::create("Label");
    GameObject::create("part number");
    auto& rec = o.addComponent<InputRecorder>();
    (void)field;
    ScriptRunner::Hooks hooks;
    // Every object sits at (100, 200), bottom-left origin; "Label" shows "Hello world".
    hooks.screenPoint = [](GameObject&) { return std::optional<glm::vec2>(glm::vec2(100, 200)); };
    hooks.shownText = [](GameObject& g) -> std::optional<std::string> {
        if (g.name() == "Label") return std::string("Hello world");
        if (g.name() == "part number") return std::string("CW-2000 Conveyor");
        return std::nullopt;
    };
    // The app's parts: "Drive Unit" shows at (300, 400), "Hidden Gear" exists but shows nowhere.
    hooks.partPoint = [](const std::string& name) {
        // Existing and showing are answered apart because they end a script differently: a part
        // that exists without a point gives code 1, an unknown name gives code 2.
        ScriptRunner::Hooks::PartPoint p;
        p.exists = name == "Drive Unit" || name == "Hidden Gear";
        if (name == "Drive Unit") p.point = glm::vec2(300, 400);
        return p;
    };
    // The viewer's tools: each call is recorded; a focus on "Nothing" fails.
    std::vector<std::string> tools;
    // Puts the call back together as one line of text, with the numbers cut to whole ones. For
    // "measure-points 10 20 30 40" the y values arrive already turned to bottom-left, as 1920 - 20
    // = 1900 and 1920 - 40 = 1880.
    hooks.tool = [&tools](const std::string& command, const std::string& rest, const std::vector<double>& numbers) {
        std::string call = command + (rest.empty() ? "" : " " + rest);
        for (double n : numbers) call += " " + std::to_string(static_cast<int>(n));
        tools.push_back(call);
        // An empty string means the tool did its work; any other text is the reason it failed,
        // which ends the script with code 1 and shows in the report.
        return rest == "Nothing" ? std::string("no active part \"Nothing\"") : std::string();
    };
    ScriptRunner runner(t.engine(), hooks);
    Outcome out;
    // Each report replaces the one before, so a test sees the last one.
    runner.setReporter([&](const std::string& r) { out.report = r; });
    std::string error;
    auto script = Script::parse(text, error);
    // The parser's message takes the place of the report, and the list stays empty because no
    // frame of the script was run.
    if (!script) return {2, {}, error};
    out.code = runner.run(*script);
    out.seen = rec.seen;
    // Tool calls go after all recorded input, so the list does not tell how the two were
    // interleaved.
    for (const auto& call : tools) out.seen.push_back("tool " + call);
    return out;
}

}  // namespace

// Each row is a whole script with its expected outcome. Where two lines are given, the second
// often proves something about the first: "tap Missing" alone ends with code 1, but after "quit"
// it is never reached and the code is 0.
TEST(Script, CommandsDriveInputAndExpectationsAsDocumented) {
    struct Case {
        std::string script;
        int code;
        std::vector<std::string> seen;
        std::string report;  // a fragment of what was reported, if anything
    };
    // The headless screen is 1080 x 1920: top-left (10, 20) is bottom-left (10, 1900).
    const std::vector<Case> cases = {
        {"tap 10 20", 0, {"down0 10,1900", "up0 10,1900"}, ""},
        {"# a comment\n\ntap Field", 0, {"down0 100,200", "up0 100,200"}, ""},
        {"drag 0 0 100 0 0.05 secondary", 0, {"down1 0,1920", "up1 100,1920"}, ""},
        {"scroll 0.5", 0, {"scroll 0.500000"}, ""},
        {"key back", 0, {"back"}, ""},
        {"key enter", 0, {"enter"}, ""},
        // Key names as written on the keys; capitals do not count. Escape is the back key.
        {"key Escape", 0, {"back"}, ""},
        {"key Enter\nkey F\nkey f\nkey Home\nkey Tab", 0, {"enter", "F", "F", "home", "tab"}, ""},
        {"key Up\nkey down\nkey +\nkey -\nkey \u2212", 0, {"up", "down", "plus", "minus", "minus"}, ""},
        {"key Shift+Tab\nkey space\nkey =", 0, {"shift+tab", "space", "plus"}, ""},
        {"key ctrl", 2, {}, "line 1: the keys are back, Escape"},
        // Typing without a tap goes to whatever has the keyboard's focus.
        {"text hello there", 0, {"text hello there"}, ""},
        {"text", 2, {}, "line 1: text takes TEXT..."},
        {"expect-focus none", 0, {}, ""},
        {"expect-focus Field", 1, {}, "script line 1: expected the focus on \"Field\", saw none"},
        {"expect-focus", 2, {}, "line 1: expect-focus takes one NAME"},
        {"key", 2, {}, "line 1: key takes one KEY"},
        // Two taps a frame apart, at a point or at an object.
        {"double-tap 10 20", 0, {"down0 10,1900", "up0 10,1900", "down0 10,1900", "up0 10,1900"}, ""},
        {"double-tap Field", 0, {"down0 100,200", "up0 100,200", "down0 100,200", "up0 100,200"}, ""},
        {"double-tap Missing", 1, {}, "no active object \"Missing\""},
        {"double-tap", 2, {}, "line 1: double-tap takes NAME or X Y"},
        {"type Field hello there", 0, {"down0 100,200", "up0 100,200", "text hello there"}, ""},
        // Fingers also drive the pointer buttons: the first the primary one, the second the secondary one.
        {"pinch 540 960 100 300 0.1",
         0,
         {"down0 490,960", "down1 490,960", "up0 390,960", "up1 390,960", "pinch ended at 300"},
         ""},
        {"expect Label Hello world", 0, {}, ""},
        {"frames 1\nexpect Label Hello",
         1,
         {},
         "script line 2: expected \"Hello\" from \"Label\", saw \"Hello world\""},
        {"expect Missing x", 1, {}, "not an active object"},
        {"tap Missing", 1, {}, "no active object \"Missing\""},
        {"expect-log never logged", 1, {}, "script line 1: no log line contains"},
        {"expect-scene Elsewhere", 1, {}, "script line 1: expected the scene Elsewhere, saw "},
        {"screenshot out.png", 2, {}, "does not render"},
        {"jump 3", 2, {}, "line 1: unknown command"},
        {"wait soon", 2, {}, "line 1: wait takes SECONDS"},
        {"quit\ntap Missing", 0, {}, ""},
        // Names in double quotes hold blanks.
        {"expect \"part number\" CW-2000 Conveyor", 0, {}, ""},
        {"tap \"part number\"", 0, {"down0 100,200", "up0 100,200"}, ""},
        {"type \"part number\" 12 pieces", 0, {"down0 100,200", "up0 100,200", "text 12 pieces"}, ""},
        {"expect \"part number CW-2000", 2, {}, "line 1: expect takes NAME"},
        {"tap \"part number\" twice", 2, {}, "line 1: tap takes one NAME"},
        {"tap-part Drive Unit", 0, {"down0 300,400", "up0 300,400"}, ""},  // the name holds a blank
        {"tap-part Hidden Gear", 1, {}, "script line 1: the part \"Hidden Gear\" shows nowhere"},
        {"tap-part Flux Capacitor", 2, {}, "no active part \"Flux Capacitor\""},
        {"tap-part", 2, {}, "line 1: tap-part takes NAME..."},
        // The viewer's tools get their words and numbers, measure-points' points bottom-left.
        {"measure on\nmeasure off", 0, {"tool measure on", "tool measure off"}, ""},
        {"measure-points 10 20 30 40", 0, {"tool measure-points 10 1900 30 1880"}, ""},
        {"explode 60\nfocus CW-2300 Drive Unit", 0, {"tool explode 60", "tool focus CW-2300 Drive Unit"}, ""},
        {"focus Nothing", 1, {}, "script line 1: no active part \"Nothing\""},
        {"measure maybe", 2, {}, "line 1: measure takes on or off"},
        {"measure-points 1 2 3", 2, {}, "line 1: measure-points takes X1 Y1 X2 Y2"},
        {"explode 120", 2, {}, "line 1: explode takes PERCENT from 0 to 100"},
        {"focus", 2, {}, "line 1: focus takes NAME..."},
        {"section add z 2\nsection add x\nsection move 2 -3\nsection flip 1\nsection clear",
         0,
         {"tool section add z 2", "tool section add x", "tool section move 2 -3", "tool section flip 1", "tool section clear"},
         ""},
        {"section add w", 2, {}, "line 1: section takes add x|y|z [OFFSET], move N OFFSET, flip N or clear"},
        {"section move 0 1", 2, {}, "line 1: section takes"},
        {"section flip", 2, {}, "line 1: section takes"},
        {"section clear now", 2, {}, "line 1: section takes"},
    };
    for (const auto& c : cases) {
        Outcome o = runScript(c.script);
        EXPECT_EQ(o.code, c.code) << c.script << "\n" << o.report;
        // A failing row with an empty list leaves the input unchecked. A passing row with an empty
        // list demands that no input was seen and no tool was called.
        if (!c.seen.empty() || c.code == 0) {
            EXPECT_EQ(o.seen, c.seen) << c.script;
        }
        // Only a fragment is compared, so wording around it may change; an empty fragment skips
        // the check.
        if (!c.report.empty()) {
            EXPECT_NE(o.report.find(c.report), std::string::npos) << c.script << " reported: " << o.report;
        }
    }
}

// Half a second is 30 frames; with the 3 asked for and the first scene's frame the count comes to
// 34.
TEST(Script, WaitRunsSixtyFramesASecond) {
    TestEngine t;
    ScriptRunner runner(t.engine(), {});
    std::string error;
    auto script = Script::parse("wait 0.5\nframes 3", error);
    ASSERT_TRUE(script);
    EXPECT_EQ(runner.run(*script), 0);
    EXPECT_EQ(Time::frameCount(), 1u + 30u + 3u);  // the first scene's frame, then the script's
}

namespace {

// Logs "ready" in its tenth frame, as a loading would after a while.
class LateLogger : public Component {
public:
    // Counts this component's own updates. The comparison with exactly 10 makes the line appear
    // once, not in each later frame too.
    int frames = 0;
    void update() override {
        if (++frames == 10) Log::line("[LateLogger] ready");
    }
};

}  // namespace

// wait-log runs frames until the line shows (and says how long that took), or fails at its bound.
TEST(Script, WaitLogRunsFramesUntilTheLineShowsOrItsTimeIsUp) {
    // The tenth update falls in frame 10, which is the first scene's frame and 9 more. A bound of
    // 0.1 s allows 6 frames, so the second row gives up before the line is logged.
    struct Case {
        const char* script;
        int code;
        unsigned framesRun;  // after the first scene's frame
    };
    const Case cases[] = {
        {"wait-log 1 [LateLogger] ready\nexpect-log ready", 0, 9},
        {"wait-log 0.1 [LateLogger] ready", 1, 6},  // six frames of 1/60 s, the line not yet logged
        {"wait-log soon ready", 2, 0},
        {"wait-log 1", 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        TestEngine t;
        // Without this, the "ready" line logged in the first case could still be in the history
        // and end the second case's wait early.
        Log::clearHistory();
        GameObject::create("Loader").addComponent<LateLogger>();
        std::string error;
        auto script = Script::parse(c.script, error);
        // These rows must fail in the parser already. The loop goes on before a runner is made, so
        // their frame count is not compared.
        if (c.code == 2) {
            EXPECT_FALSE(script);
            EXPECT_NE(error.find("wait-log takes SECONDS TEXT"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(script) << error;
        std::string report;
        ScriptRunner runner(t.engine(), {});
        // Appends instead of replacing, so the search below covers every report of the run.
        runner.setReporter([&](const std::string& s) { report += s; });
        EXPECT_EQ(runner.run(*script), c.code) << report;
        EXPECT_EQ(Time::frameCount(), 1u + c.framesRun);
        // Success is told in the log and failure through the reporter, so each is looked for in
        // its own place.
        if (c.code == 0)
            EXPECT_TRUE(Log::contains("[ScriptRunner] line 1: \"[LateLogger] ready\" after "));
        else
            EXPECT_NE(report.find("no log line contains \"[LateLogger] ready\" after 6 frames"), std::string::npos)
                << report;
    }
}

// The ids 7 and 8 are not button numbers: the first finger down takes button 0 and the second
// button 1. When finger 7 lifts, finger 8 is the only one left, yet it must keep button 1 and not
// slide into button 0.
TEST(Touches, EachFingerReleasesTheButtonItTookWhicheverLiftsFirst) {
    TestEngine t;
    InputInjector::touchBegin(7, {10, 10});
    t.frames(1);
    InputInjector::touchBegin(8, {50, 10});
    t.frames(1);
    EXPECT_TRUE(Input::getMouseButton(0));
    EXPECT_TRUE(Input::getMouseButton(1));
    InputInjector::touchEnd(7, {10, 10});  // the first finger lifts first
    // More than one frame, because an ended touch is still listed in the frame it ends; the touch
    // count at the end of the test would not be zero that early.
    t.frames(2);
    EXPECT_FALSE(Input::getMouseButton(0));
    EXPECT_TRUE(Input::getMouseButton(1));
    InputInjector::touchEnd(8, {50, 10});
    t.frames(2);
    EXPECT_FALSE(Input::getMouseButton(1));
    EXPECT_EQ(Input::touchCount(), 0);
}
