/*
 * Plays a parsed script against a live engine by injecting input and then running frames, so that
 * the engine gets to act on it. After one opening frame, the commands go one by one through a
 * single dispatch, which finds objects and screen points through the hooks, and the first result
 * other than Ok ends the run and sets the exit code. Input, log and focus are reached through
 * static calls and not held here, so they are shared with the rest of the process. Points are kept
 * with their origin at the bottom left inside, and only script coordinates and printed figures
 * count from the top.
 */
#include "engine/automation/ScriptRunner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/input/InputInjector.h"
#include "engine/ui/Accessible.h"
#include "engine/ui/EventSystem.h"

namespace engine {
namespace {

// Frames a gesture of `seconds` spans, at the engine's frame length: at least one.
int framesFor(double seconds, double frameStep) { return std::max(1, static_cast<int>(std::lround(seconds / frameStep))); }

}  // namespace

// Keeps a reference to the engine, which must therefore outlive the runner. Hooks may be left
// empty; each is tested before it is called.
ScriptRunner::ScriptRunner(Engine& engine, Hooks hooks)
    : engine_(engine), hooks_(std::move(hooks)), report_([](const std::string& s) { std::fprintf(stderr, "%s\n", s.c_str()); }) {}

// Quit is asked about before each frame, so none runs after a request, and once more at the end to
// catch one made during the last frame. With n of 0 no frame runs, but a pending quit is still
// reported.
bool ScriptRunner::frames(int n) {
    for (int i = 0; i < n; ++i) {
        if (engine_.platform().quitRequested()) return false;
        engine_.runFrame();
    }
    return !engine_.platform().quitRequested();
}

// On a screen 800 pixels high, y 100 from the top becomes 700. The height is read at each call, so
// a changed window size is followed.
glm::vec2 ScriptRunner::fromTopLeft(double x, double y) const {
    const float h = static_cast<float>(engine_.platform().screenSize().y);
    return {static_cast<float>(x), h - static_cast<float>(y)};
}

GameObject* ScriptRunner::object(const std::string& name, const ScriptCommand&) { return GameObject::find(name); }

// For expectations and steps that did not hold, which end the run with exit code 1. Cases that
// count as script errors report by themselves and return Error, for code 2.
ScriptRunner::Outcome ScriptRunner::fail(const ScriptCommand& c, const std::string& what) {
    report_("script line " + std::to_string(c.line) + ": " + what);
    return Outcome::Failed;
}

// Carries out one command and returns only when its frames have run. Commands that inject input
// end with at least one frame, or the input would still be pending when the next command looks at
// the result. The plain checks and the screenshot run none and see the state as the last command
// left it.
ScriptRunner::Outcome ScriptRunner::step(const ScriptCommand& c) {
    using K = ScriptCommand::Kind;
    auto go = [&](int n) { return frames(n) ? Outcome::Ok : Outcome::Quit; };
    // A tap is also a measure: its two frames (press, release) in wall time and the longer of
    // them, e.g. the first tap on a large model, which builds what its ray reaches.
    auto tapAt = [&](glm::vec2 p) {
        using Clock = std::chrono::steady_clock;
        const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
        // The pointer is moved to the spot before the press, and press and release each get a
        // frame of their own, so the engine sees the button held for one frame.
        InputInjector::pointerMove(p);
        InputInjector::pointerDown(p, 0);
        const auto start = Clock::now();
        if (!frames(1)) return Outcome::Quit;
        const auto released = Clock::now();
        InputInjector::pointerUp(p, 0);
        if (!frames(1)) return Outcome::Quit;
        const auto end = Clock::now();
        // The height turns the point back into the script's own coordinates for the log: on a
        // screen of 800, a p.y of 700 is printed as 100.
        const float h = static_cast<float>(engine_.platform().screenSize().y);
        char figures[160];
        std::snprintf(figures, sizeof figures, ": the tap at (%.0f, %.0f) took %.1f ms, the longer frame %.1f ms", p.x,
                      h - p.y, ms(end - start), std::max(ms(released - start), ms(end - released)));
        Log::line("[ScriptRunner] line " + std::to_string(c.line) + figures);
        return Outcome::Ok;
    };
    // The point comes back through out, since the return value carries the outcome; out may be
    // read only after Ok. A missing screenPoint hook is reported like an object that is not on the
    // screen.
    auto pointOf = [&](const std::string& name, std::optional<glm::vec2>& out) -> Outcome {
        GameObject* o = object(name, c);
        if (!o) return fail(c, "no active object \"" + name + "\"");
        out = hooks_.screenPoint ? hooks_.screenPoint(*o) : std::nullopt;
        if (!out) return fail(c, "\"" + name + "\" has no place on the screen");
        return Outcome::Ok;
    };

    switch (c.kind) {
        // Seconds are turned into engine frames, not wall time: with a frameStep of 1/60, "wait
        // 0.5" runs 30 frames however long they take. A wait under half a frame rounds to none.
        case K::Wait: return go(static_cast<int>(std::lround(c.numbers[0] / engine_.options().frameStep)));
        // The cast drops a fraction, so 2.9 runs 2 frames.
        case K::Frames: return go(static_cast<int>(c.numbers[0]));
        case K::TapPoint: return tapAt(fromTopLeft(c.numbers[0], c.numbers[1]));
        case K::TapName: {
            std::optional<glm::vec2> p;
            if (auto r = pointOf(c.name, p); r != Outcome::Ok) return r;
            return tapAt(*p);
        }
        case K::DoubleTapPoint:
        case K::DoubleTapName: {
            // The point is worked out once for both taps, so the second lands on the same spot
            // even when the first has moved or hidden the object.
            std::optional<glm::vec2> p;
            if (c.kind == K::DoubleTapPoint) p = fromTopLeft(c.numbers[0], c.numbers[1]);
            else if (auto r = pointOf(c.name, p); r != Outcome::Ok) return r;
            // Two taps a frame apart, as a quick finger gives them.
            if (auto r = tapAt(*p); r != Outcome::Ok) return r;
            return tapAt(*p);
        }
        case K::TapPart: {
            // A missing hook or an unknown part is a script error, code 2.
            if (!hooks_.partPoint) {
                report_("script line " + std::to_string(c.line) + ": this app names no parts for tap-part");
                return Outcome::Error;
            }
            const auto part = hooks_.partPoint(c.text);
            if (!part.exists) {
                report_("script line " + std::to_string(c.line) + ": no active part \"" + c.text + "\"");
                return Outcome::Error;
            }
            // The part exists but cannot be tapped at the moment, which counts as a failed step,
            // code 1.
            if (!part.point) return fail(c, "the part \"" + c.text + "\" shows nowhere on the screen");
            return tapAt(*part.point);
        }
        case K::Drag: {
            const int button = c.secondary ? 1 : 0;
            glm::vec2 a = fromTopLeft(c.numbers[0], c.numbers[1]);
            glm::vec2 b = fromTopLeft(c.numbers[2], c.numbers[3]);
            // The gesture takes n + 2 frames in all: one for the press, n for the moves and one
            // for the release. A duration of 0 still gives n = 1, which also keeps the division
            // below from dividing by zero.
            const int n = framesFor(c.numbers[4], engine_.options().frameStep);
            InputInjector::pointerMove(a);
            InputInjector::pointerDown(a, button);
            if (!frames(1)) return Outcome::Quit;
            for (int i = 1; i <= n; ++i) {
                // Starting at i = 1 skips the start, where the pointer already is, and ends on b:
                // from x 100 to 200 with n = 4 the stops are 125, 150, 175 and 200.
                InputInjector::pointerMove(a + (b - a) * (static_cast<float>(i) / static_cast<float>(n)));
                if (!frames(1)) return Outcome::Quit;
            }
            InputInjector::pointerUp(b, button);
            return go(1);
        }
        case K::Pinch: {
            glm::vec2 centre = fromTopLeft(c.numbers[0], c.numbers[1]);
            const float from = static_cast<float>(c.numbers[2]);
            const float to = static_cast<float>(c.numbers[3]);
            const int n = framesFor(c.numbers[4], engine_.options().frameStep);
            // The fingers lie on a level line through the centre, each half the distance away: at
            // d = 200 they stand 100 pixels left and right of it.
            auto at = [&](float d, int finger) { return centre + glm::vec2((finger == 0 ? -0.5f : 0.5f) * d, 0.0f); };
            InputInjector::touchBegin(0, at(from, 0));
            InputInjector::touchBegin(1, at(from, 1));
            if (!frames(1)) return Outcome::Quit;
            for (int i = 1; i <= n; ++i) {
                // The distance grows or shrinks in equal steps: from 100 to 300 with n = 4 it is
                // 150, 200, 250 and 300. Both fingers move before the frame runs, so the engine
                // does not see one ahead of the other.
                float d = from + (to - from) * (static_cast<float>(i) / static_cast<float>(n));
                InputInjector::touchMove(0, at(d, 0));
                InputInjector::touchMove(1, at(d, 1));
                if (!frames(1)) return Outcome::Quit;
            }
            InputInjector::touchEnd(0, at(to, 0));
            InputInjector::touchEnd(1, at(to, 1));
            return go(1);
        }
        case K::Scroll:
            InputInjector::scroll(static_cast<float>(c.numbers[0]));
            return go(1);
        case K::Type: {
            std::optional<glm::vec2> p;
            if (auto r = pointOf(c.name, p); r != Outcome::Ok) return r;
            // The injected text names no target, so the object has to be tapped first. The whole
            // text then goes in as one call, followed by one frame.
            if (auto r = tapAt(*p); r != Outcome::Ok) return r;
            InputInjector::text(c.text);
            return go(1);
        }
        case K::TypeFocused:
            InputInjector::text(c.text);
            return go(1);
        case K::Back:
            InputInjector::back();
            return go(1);
        case K::Key:
            InputInjector::key(c.key);
            return go(1);
        case K::Screenshot: {
            // This preset is what gets printed when there is no screenshot hook, since the || then
            // stops before the call; a hook that fails can replace it with its own reason.
            std::string error = "this backend does not render (use --offscreen or a window)";
            if (!hooks_.screenshot || !hooks_.screenshot(c.name, error)) {
                report_("script line " + std::to_string(c.line) + ": screenshot failed: " + error);
                return Outcome::Error;
            }
            return Outcome::Ok;
        }
        case K::Expect: {
            GameObject* o = object(c.name, c);
            if (!o) return fail(c, "expected \"" + c.text + "\" from \"" + c.name + "\", which is not an active object");
            auto shown = hooks_.shownText ? hooks_.shownText(*o) : std::nullopt;
            if (!shown) return fail(c, "\"" + c.name + "\" shows no text");
            // The match is exact, with no trimming or search inside the text. An expect line
            // without TEXT thus passes only when the object shows an empty string.
            if (*shown != c.text) return fail(c, "expected \"" + c.text + "\" from \"" + c.name + "\", saw \"" + *shown + "\"");
            return Outcome::Ok;
        }
        case K::ExpectAccess: {
            GameObject* o = object(c.name, c);
            if (!o) return fail(c, "expected the " + c.role + " \"" + c.text + "\" at \"" + c.name + "\", which is not an active object");
            const std::optional<Accessible> a = Accessible::of(*o);
            if (!a) return fail(c, "\"" + c.name + "\" is not in the accessible tree (no control, text, list or icon)");
            // Role and name must both match; on a mismatch in either, the message describes what
            // the object really offers.
            if (Accessible::roleName(a->role) != c.role || a->name != c.text)
                return fail(c, "expected the " + c.role + " \"" + c.text + "\" at \"" + c.name + "\", saw " + a->describe());
            return Outcome::Ok;
        }
        case K::ExpectLog:
            if (!Log::contains(c.text)) return fail(c, "no log line contains \"" + c.text + "\"");
            return Outcome::Ok;
        case K::WaitLog: {
            // Also a measure: how long (wall time) it took and the longest frame on the way,
            // e.g. from a tap to the model standing framed.
            using Clock = std::chrono::steady_clock;
            const int most = static_cast<int>(std::lround(c.numbers[0] / engine_.options().frameStep));
            const auto start = Clock::now();
            double longest = 0.0;
            int n = 0;
            // The log is looked at before the first frame, so a line that is already there costs
            // no frames.
            while (!Log::contains(c.text)) {
                // The limit is tested after the log, so the last allowed frame still gets its
                // look: with most = 60 there are up to 61 looks, and with 0 there is one.
                if (n == most)
                    return fail(c, "no log line contains \"" + c.text + "\" after " + std::to_string(n) + " frames");
                const auto frameStart = Clock::now();
                if (!frames(1)) return Outcome::Quit;
                longest =
                    std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
                ++n;
            }
            char figures[160];
            std::snprintf(figures, sizeof figures, "%.0f ms, %d frames, the longest %.1f ms",
                          std::chrono::duration<double, std::milli>(Clock::now() - start).count(), n, longest);
            Log::line("[ScriptRunner] line " + std::to_string(c.line) + ": \"" + c.text + "\" after " + figures);
            return Outcome::Ok;
        }
        case K::ExpectScene:
            if (engine_.activeSceneName() != c.name)
                return fail(c, "expected the scene " + c.name + ", saw " + engine_.activeSceneName());
            return Outcome::Ok;
        case K::ExpectFocus: {
            GameObject* focused = EventSystem::selectedObject();
            // The word none is handled before any lookup, so it does not stand for an object of
            // that name here.
            if (c.name == "none") {
                if (focused) return fail(c, "expected no focus, saw it on \"" + focused->name() + "\"");
                return Outcome::Ok;
            }
            GameObject* o = object(c.name, c);
            if (!o) return fail(c, "expected the focus on \"" + c.name + "\", which is not an active object");
            // Compares the objects themselves and not their names, so focus on a different object
            // with the same name does not pass.
            if (focused != o)
                return fail(c, "expected the focus on \"" + c.name + "\", saw " + (focused ? "\"" + focused->name() + "\"" : std::string("none")));
            return Outcome::Ok;
        }
        case K::Quit:
            // Leaves at once without another frame; the commands after quit are not run and the
            // exit code is 0.
            engine_.platform().requestQuit();
            return Outcome::Quit;
        case K::Lifecycle:
            engine_.platform().simulateLifecycleEvent(c.lifecycle);
            return go(1);
        case K::Tool: {
            if (!hooks_.tool) {
                report_("script line " + std::to_string(c.line) + ": this app has no viewer tools for " + c.name);
                return Outcome::Error;
            }
            std::vector<double> numbers = c.numbers;
            // Only this tool's numbers are screen points; the others, such as a percentage, must
            // pass unchanged. On a screen of 800, "10 20 30 40" becomes 10, 780, 30, 760.
            if (c.name == "measure-points") {
                const glm::vec2 a = fromTopLeft(numbers[0], numbers[1]), b = fromTopLeft(numbers[2], numbers[3]);
                numbers = {a.x, a.y, b.x, b.y};
            }
            // An empty string from the hook means done. The frame after it lets the tool's effect
            // show before the next command.
            if (std::string error = hooks_.tool(c.name, c.text, numbers); !error.empty()) return fail(c, error);
            return go(1);
        }
    }
    // Reached only by a kind that has no case above, so a new one without a case ends the run with
    // code 2.
    return Outcome::Error;
}

// Later commands build on the state earlier ones left, so the run stops at the first that does not
// succeed. A quit at any point, even in the opening frame, counts as a normal end.
int ScriptRunner::run(const Script& script) {
    // One frame first, so the first scene is up before the first command, as a person sees it.
    if (!frames(1)) return 0;
    for (const auto& c : script.commands) {
        switch (step(c)) {
            case Outcome::Ok: break;
            case Outcome::Quit: return 0;
            case Outcome::Failed: return 1;
            case Outcome::Error: return 2;
        }
    }
    return 0;
}

}  // namespace engine
