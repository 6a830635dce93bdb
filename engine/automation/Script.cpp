/*
 * Turns the text of an automation script into a list of typed commands, so a misspelt line is
 * caught before any command has run. Each line is cut into words, the first word picks a branch,
 * and the branch checks the word count and fills in the fields its kind needs. The cut words serve
 * for counting, numbers and fixed words, while names and free text are taken from the raw line,
 * which keeps the blanks inside them. The first bad line ends the parse with a message, and no
 * partial script is handed back.
 */
#include "engine/automation/Script.h"

#include <cctype>
#include <cstdlib>
#include <utility>
#include <sstream>

#include "engine/core/Trim.h"
#include "engine/ui/Accessible.h"

namespace engine {
namespace {

bool toNumber(const std::string& word, double& out) {
    // strtod converts nothing in an empty string and leaves end at the terminating zero, which the
    // test below would take for success, so the empty word is refused first.
    if (word.empty()) return false;
    char* end = nullptr;
    out = std::strtod(word.c_str(), &end);
    // The whole word has to be used up: "2.5" ends at the terminator and passes, "12px" stops at
    // the p and does not.
    return end && *end == '\0';
}

// The words after the command, and the raw rest of the line after the first `skip` words.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// Only moves a position over the line, so the tail comes back as written: for "text a  b" and one
// word to skip, pos stops at the blank after "text" and the result is "a  b", both blanks kept. A
// line with too few words gives an empty string, which callers take as a missing argument.
std::string restAfter(const std::string& line, std::size_t skipWords) {
    std::size_t pos = 0;
    for (std::size_t i = 0; i < skipWords; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string::npos) return {};
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string::npos) return {};
    }
    pos = line.find_first_not_of(" \t", pos);
    return pos == std::string::npos ? std::string() : line.substr(pos);
}

// The NAME after the command word: up to the next blank, or, when it starts with a double quote,
// up to the closing quote (names such as "part number" hold blanks). rest gets what follows.
bool nameAfterCommand(const std::string& line, std::string& name, std::string& rest) {
    // The line must come in trimmed: whatever stands before the first blank is taken for the
    // command word.
    std::size_t pos = line.find_first_of(" \t");
    if (pos == std::string::npos) return false;
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string::npos) return false;
    std::size_t end;
    if (line[pos] == '"') {
        end = line.find('"', pos + 1);
        // An unclosed quote and an empty pair are both refused, so a quoted name has at least one
        // character.
        if (end == std::string::npos || end == pos + 1) return false;
        name = line.substr(pos + 1, end - pos - 1);
        ++end;
        // Only a blank or the end of the line may follow the closing quote, so a letter stuck to
        // it is an error and not the start of rest.
        if (end < line.size() && line[end] != ' ' && line[end] != '\t') return false;
    } else {
        end = line.find_first_of(" \t", pos);
        if (end == std::string::npos) end = line.size();
        name = line.substr(pos, end - pos);
    }
    std::size_t next = line.find_first_not_of(" \t", end);
    // An empty rest still counts as success; callers that need text there, or want none, must test
    // it themselves.
    rest = next == std::string::npos ? std::string() : line.substr(next);
    return true;
}

}  // namespace

// Each pass fills a fresh command. On success error is left untouched, so the returned optional,
// not error, tells whether the parse worked. An empty text gives a script without commands.
std::optional<Script> Script::parse(const std::string& text, std::string& error) {
    Script script;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    using K = ScriptCommand::Kind;
    while (std::getline(in, raw)) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++lineNo;
        // getline removes only the \n; taking off the \r as well lets a script with CRLF line ends
        // parse the same.
        std::string line(trim(raw, " \t\r"));
        // w[0] below needs a line with a word in it, so blank lines have to go first. A # makes a
        // comment only as the first character; later in a line it is part of the argument.
        if (line.empty() || line[0] == '#') continue;
        auto w = words(line);
        const std::string& cmd = w[0];
        ScriptCommand c;
        c.line = lineNo;
        auto fail = [&](const std::string& why) {
            error = "line " + std::to_string(lineNo) + ": " + why + ": " + line;
            return std::nullopt;
        };
        // Reads count words from index first into c.numbers: for drag, (1, 5) covers w[1] to w[5].
        // It does not notice surplus words, so callers check w.size() as well. Numbers pushed
        // before a bad word do no harm, as the command is then dropped.
        auto numbersFrom = [&](std::size_t first, std::size_t count) {
            for (std::size_t i = first; i < first + count; ++i) {
                double v;
                if (i >= w.size() || !toNumber(w[i], v)) return false;
                c.numbers.push_back(v);
            }
            return true;
        };
        if (cmd == "wait") {
            c.kind = K::Wait;
            // The order of the tests matters: numbers[0] exists only once numbersFrom has returned
            // true.
            if (w.size() != 2 || !numbersFrom(1, 1) || c.numbers[0] < 0) return fail("wait takes SECONDS");
        } else if (cmd == "frames") {
            c.kind = K::Frames;
            if (w.size() != 2 || !numbersFrom(1, 1) || c.numbers[0] < 0) return fail("frames takes N");
        } else if (cmd == "tap") {
            double x, y;
            // Exactly two numbers make a point; everything else is a name. "tap 10 20" is a point,
            // while "tap 10" and "tap Row 3" are the names "10" and "Row 3".
            if (w.size() == 3 && toNumber(w[1], x) && toNumber(w[2], y)) {
                c.kind = K::TapPoint;
                c.numbers = {x, y};
            } else if (w.size() >= 2) {
                c.kind = K::TapName;
                std::string quoted, after;
                // With a quote in the line the name ends where its quotes close and nothing may
                // follow; without one the whole rest is the name, blanks included.
                if (line.find('"') != std::string::npos) {
                    if (!nameAfterCommand(line, quoted, after) || !after.empty()) return fail("tap takes one NAME; close its quotes");
                    c.name = quoted;
                } else {
                    c.name = restAfter(line, 1);
                }
            } else {
                return fail("tap takes NAME or X Y");
            }
        } else if (cmd == "double-tap") {
            double x, y;
            // Reads its arguments by the same rules as tap, so a change to one branch has to be
            // made in the other too.
            if (w.size() == 3 && toNumber(w[1], x) && toNumber(w[2], y)) {
                c.kind = K::DoubleTapPoint;
                c.numbers = {x, y};
            } else if (w.size() >= 2) {
                c.kind = K::DoubleTapName;
                std::string quoted, after;
                if (line.find('"') != std::string::npos) {
                    if (!nameAfterCommand(line, quoted, after) || !after.empty())
                        return fail("double-tap takes one NAME; close its quotes");
                    c.name = quoted;
                } else {
                    c.name = restAfter(line, 1);
                }
            } else {
                return fail("double-tap takes NAME or X Y");
            }
        } else if (cmd == "tap-part") {
            c.kind = K::TapPart;
            c.text = restAfter(line, 1);
            if (c.text.empty()) return fail("tap-part takes NAME...");
        } else if (cmd == "drag") {
            c.kind = K::Drag;
            // Both lengths are let in here because the optional seventh word is checked on its own
            // below.
            if ((w.size() != 6 && w.size() != 7) || !numbersFrom(1, 5)) return fail("drag takes X1 Y1 X2 Y2 SECONDS [secondary]");
            if (w.size() == 7) {
                if (w[6] != "secondary") return fail("drag's last word can only be secondary");
                c.secondary = true;
            }
        } else if (cmd == "pinch") {
            c.kind = K::Pinch;
            if (w.size() != 6 || !numbersFrom(1, 5)) return fail("pinch takes X Y FROM_DISTANCE TO_DISTANCE SECONDS");
        } else if (cmd == "scroll") {
            c.kind = K::Scroll;
            if (w.size() != 2 || !numbersFrom(1, 1)) return fail("scroll takes AMOUNT");
        } else if (cmd == "type") {
            c.kind = K::Type;
            // The text may be empty: "type Field" parses with c.text as "".
            if (w.size() < 2 || !nameAfterCommand(line, c.name, c.text)) return fail("type takes NAME TEXT...");
        } else if (cmd == "text") {
            c.kind = K::TypeFocused;
            c.text = restAfter(line, 1);
            if (c.text.empty()) return fail("text takes TEXT...");
        } else if (cmd == "key") {
            if (w.size() != 2) return fail("key takes one KEY");
            std::string lower = w[1];
            for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            // These two are caught before keyNamed, which does not know them and would have them
            // refused.
            if (lower == "back" || lower == "escape") {
                c.kind = K::Back;
            } else if (auto key = keyNamed(w[1])) {
                c.kind = K::Key;
                c.key = *key;
            } else {
                return fail("the keys are back, Escape, Enter, Space, Tab, Shift+Tab, F, Home, End, Up, Down, Left, Right, +, =, -, Backspace and Delete");
            }
        } else if (cmd == "screenshot") {
            c.kind = K::Screenshot;
            if (w.size() < 2) return fail("screenshot takes FILE");
            // The file name is the raw rest of the line, so it may hold blanks, and quotes would
            // become part of it.
            c.name = restAfter(line, 1);
        } else if (cmd == "expect") {
            c.kind = K::Expect;
            if (w.size() < 2 || !nameAfterCommand(line, c.name, c.text)) return fail("expect takes NAME TEXT...");
        } else if (cmd == "expect-access") {
            c.kind = K::ExpectAccess;
            std::string after;
            // A quoted name with a blank fills two words by itself, so three words do not prove
            // that a role and a text follow; the checks below settle that.
            if (w.size() < 3 || !nameAfterCommand(line, c.name, after)) return fail("expect-access takes NAME ROLE TEXT...");
            const std::size_t blank = after.find_first_of(" \t");
            c.role = after.substr(0, blank);
            c.text = blank == std::string::npos ? std::string() : std::string(trim(after.substr(blank), " \t"));
            // Checking the role here makes an unknown one a script error with the list of roles,
            // not a failed expectation later.
            if (!Accessible::roleNamed(c.role)) return fail("the roles are " + Accessible::roleNames());
            if (c.text.empty()) return fail("expect-access takes NAME ROLE TEXT...");
        } else if (cmd == "expect-log") {
            c.kind = K::ExpectLog;
            c.text = restAfter(line, 1);
            if (c.text.empty()) return fail("expect-log takes TEXT...");
        } else if (cmd == "wait-log") {
            c.kind = K::WaitLog;
            if (w.size() < 3 || !numbersFrom(1, 1) || c.numbers[0] < 0) return fail("wait-log takes SECONDS TEXT...");
            // Two words are skipped, the command and the seconds: "wait-log 5 model ready" waits
            // for "model ready".
            c.text = restAfter(line, 2);
        } else if (cmd == "expect-focus") {
            c.kind = K::ExpectFocus;
            if (w.size() < 2 || !nameAfterCommand(line, c.name, c.text) || !c.text.empty())
                return fail("expect-focus takes one NAME (or none)");
        } else if (cmd == "expect-scene") {
            c.kind = K::ExpectScene;
            if (w.size() != 2) return fail("expect-scene takes NAME");
            c.name = w[1];
        } else if (cmd == "pause" || cmd == "resume" || cmd == "low-memory" || cmd == "lose-context") {
            c.kind = K::Lifecycle;
            if (w.size() != 1) return fail(cmd + " takes nothing");
            // The last branch takes whatever is left, so a word added to the condition above needs
            // its own case here or it would become ContextLost.
            c.lifecycle = cmd == "pause"        ? LifecycleEvent::Pause
                          : cmd == "resume"     ? LifecycleEvent::Resume
                          : cmd == "low-memory" ? LifecycleEvent::LowMemory
                                                : LifecycleEvent::ContextLost;
        } else if (cmd == "measure") {
            c.kind = K::Tool;
            // The viewer tools share one kind, and the command word kept in name tells them apart
            // when the script runs.
            c.name = cmd;
            if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return fail("measure takes on or off");
            c.text = w[1];
        } else if (cmd == "measure-points") {
            c.kind = K::Tool;
            c.name = cmd;
            if (w.size() != 5 || !numbersFrom(1, 4)) return fail("measure-points takes X1 Y1 X2 Y2");
        } else if (cmd == "explode") {
            c.kind = K::Tool;
            c.name = cmd;
            if (w.size() != 2 || !numbersFrom(1, 1) || c.numbers[0] < 0 || c.numbers[0] > 100)
                return fail("explode takes PERCENT from 0 to 100");
        } else if (cmd == "focus") {
            c.kind = K::Tool;
            c.name = cmd;
            c.text = restAfter(line, 1);
            if (c.text.empty()) return fail("focus takes NAME...");
        } else if (cmd == "xray") {
            c.kind = K::Tool;
            c.name = cmd;
            if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return fail("xray takes on or off");
            c.text = w[1];
        } else if (cmd == "section") {
            c.kind = K::Tool;
            c.name = cmd;
            const std::string verb = w.size() > 1 ? w[1] : std::string();
            const bool axis = w.size() > 2 && (w[2] == "x" || w[2] == "y" || w[2] == "z");
            // "section add x 12.5" gives the text "add x" and the number 12.5; without an offset
            // numbers stays empty.
            if (verb == "add" && axis && (w.size() == 3 || (w.size() == 4 && numbersFrom(3, 1)))) {
                c.text = "add " + w[2];
            } else if (verb == "move" && w.size() == 4 && numbersFrom(2, 2) && c.numbers[0] >= 1) {
                c.text = verb;
            } else if (verb == "flip" && w.size() == 3 && numbersFrom(2, 1) && c.numbers[0] >= 1) {
                c.text = verb;
            } else if (verb == "clear" && w.size() == 2) {
                c.text = verb;
            } else {
                return fail("section takes add x|y|z [OFFSET], move N OFFSET, flip N or clear");
            }
        } else if (cmd == "quit") {
            c.kind = K::Quit;
            if (w.size() != 1) return fail("quit takes nothing");
        } else {
            return fail("unknown command \"" + cmd + "\"");
        }
        script.commands.push_back(std::move(c));
    }
    return script;
}

std::optional<Key> Script::keyNamed(const std::string& name) {
    std::string lower = name;
    // Without the cast, a byte above 127 could reach std::tolower as a negative value, which is
    // undefined.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The names are compared with the lowered input, so an entry with a capital would never match.
    // Several spellings may lead to one key, as "+", "=" and "plus" do.
    static const std::pair<const char*, Key> kNames[] = {
        {"enter", Key::Enter}, {"tab", Key::Tab},   {"shift+tab", Key::BackTab}, {"space", Key::Space},
        {"f", Key::F},         {"home", Key::Home}, {"=", Key::Plus},
        {"end", Key::End},     {"up", Key::Up},     {"down", Key::Down},   {"left", Key::Left},
        {"right", Key::Right}, {"+", Key::Plus},    {"plus", Key::Plus},   {"-", Key::Minus},
        {"\xE2\x88\x92", Key::Minus}, {"minus", Key::Minus}, {"backspace", Key::Backspace}, {"delete", Key::Delete}};
    for (const auto& [n, k] : kNames)
        if (lower == n) return k;
    return std::nullopt;
}

}  // namespace engine
