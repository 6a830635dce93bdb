#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/automation/Script.h"

namespace engine {

class Engine;
class GameObject;

// Runs an automation script against a running engine, stepping its frames itself.
// Exit codes: 0 the script ran through (or the app quit), 1 an expectation or a step failed
// (the line number and what was seen are printed), 2 a script error.
class ScriptRunner {
public:
    // What the script needs from the UI and rendering layers, which the engine core does not know.
    struct Hooks {
        // The screen point (pixels, origin bottom left) at the centre of an active object.
        std::function<std::optional<glm::vec2>(GameObject&)> screenPoint;
        // The text an object shows: a label's text, an input field's shown text.
        std::function<std::optional<std::string>(GameObject&)> shownText;
        // Where a part named by the app's own rules shows on the screen (pixels, origin bottom
        // left): `exists` false when there is no such active part, `point` none when it shows
        // nowhere.
        struct PartPoint {
            bool exists = false;
            std::optional<glm::vec2> point;
        };
        std::function<PartPoint(const std::string& name)> partPoint;
        // Runs a command of the app's viewer tools (measure, measure-points, explode, focus, xray) with
        // the rest of its line and its numbers (measure-points' screen points already turned to
        // pixels with the origin bottom left). Returns an empty string when it was done, else what
        // went wrong.
        std::function<std::string(const std::string& command, const std::string& text,
                                  const std::vector<double>& numbers)>
            tool;
        // Writes a PNG of the screen; empty when the backend does not render.
        std::function<bool(const std::string& file, std::string& error)> screenshot;
    };

    ScriptRunner(Engine& engine, Hooks hooks);
    int run(const Script& script);
    // Where failures and errors are reported (stderr by default).
    void setReporter(std::function<void(const std::string&)> report) { report_ = std::move(report); }

private:
    enum class Outcome { Ok, Failed, Error, Quit };
    Outcome step(const ScriptCommand& c);
    bool frames(int n);  // false when the app asked to quit
    glm::vec2 fromTopLeft(double x, double y) const;
    GameObject* object(const std::string& name, const ScriptCommand& c);
    Outcome fail(const ScriptCommand& c, const std::string& what);

    Engine& engine_;
    Hooks hooks_;
    std::function<void(const std::string&)> report_;
};

}  // namespace engine
