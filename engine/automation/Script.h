#pragma once

#include "engine/core/Platform.h"
#include "engine/input/InputState.h"

#include <optional>
#include <string>
#include <vector>

namespace engine {

// An automation script: one command a line, "#" starts a comment.
//   wait SECONDS | frames N | tap NAME | tap X Y | tap-part NAME... | drag X1 Y1 X2 Y2 SECONDS [secondary]
//   pinch X Y FROM_DISTANCE TO_DISTANCE SECONDS | scroll AMOUNT | type NAME TEXT... | key KEY
//   double-tap NAME | double-tap X Y | screenshot FILE | expect NAME TEXT... | expect-log TEXT... | expect-scene NAME |
//   expect-access NAME ROLE TEXT... (the role and name a screen reader is told) |
//   quit wait-log SECONDS TEXT... (frames until a log line contains TEXT, at most SECONDS of the script's clock) pause
//   | resume | low-memory | lose-context (the system's life-cycle events)
//   measure on|off | measure-points X1 Y1 X2 Y2 | explode PERCENT | focus NAME... | xray on|off (the viewer's tools)
// NAME is an object's name or a path of names separated by "/" that may start at any object;
// in double quotes it may hold blanks (expect "BasketListItem/part number" CW-2000 Conveyor).
// For tap-part the rest of the line names a part of the displayed model (the app decides which).
// Pixel positions have their origin at the top left of the screen.
struct ScriptCommand {
    enum class Kind {
        Wait,
        Frames,
        TapName,
        TapPoint,
        DoubleTapName,
        DoubleTapPoint,
        TapPart,
        Drag,
        Pinch,
        Scroll,
        Type,
        TypeFocused,
        Back,
        Key,
        Screenshot,
        Expect,
        ExpectLog,
        WaitLog,
        ExpectScene,
        ExpectAccess,
        ExpectFocus,
        Quit,
        Lifecycle,
        Tool
    };
    Kind kind = Kind::Frames;
    LifecycleEvent lifecycle = LifecycleEvent::Pause;  // for Lifecycle
    Key key = Key::Enter;                              // for Key
    int line = 0;
    std::string name;  // NAME, FILE, the scene of expect-scene, the tool command's word
    std::string text;  // the rest of the line for type, expect, expect-access, expect-log, wait-log, tap-part, measure, focus
    std::string role;  // expect-access's ROLE
    std::vector<double> numbers;
    bool secondary = false;
};

struct Script {
    std::vector<ScriptCommand> commands;

    // Parses the text; on a syntax error returns none and sets error to "line N: ...".
    static std::optional<Script> parse(const std::string& text, std::string& error);
    // The key a `key` command names (capitals do not count), or none; "back" and "Escape" are
    // the back key and have no Key.
    static std::optional<Key> keyNamed(const std::string& name);
};

}  // namespace engine
