#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The content of a kept session file, read without trusting it: a value of the wrong type or
// out of range is left at its default, a damaged basket line is skipped, and text that is no
// JSON object gives none.
struct KeptSession {
    struct SelectedMachine {
        std::int32_t id = 0;
        std::string name;
        std::string path;
        std::int32_t parentCount = 2;
    };
    struct Line {
        std::string machine;
        std::string part;
        std::string text;
        std::int64_t amount = 1;
    };

    std::optional<SelectedMachine> machine;
    std::vector<Line> basket;
    std::map<std::string, std::map<std::string, std::string>> fields;  // scene -> field -> text

    // None, with the reason in `why`, when the text is no session at all.
    static std::optional<KeptSession> parse(const std::string& text, std::string* why = nullptr);
};
