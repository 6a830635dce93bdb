#pragma once

#include <string>
#include <vector>

namespace Global::Tools {

// Small text filters used on the back end's reply texts.
class StringHelper {
public:
    // Returns the text unchanged (kept for callers that expect the filter to exist).
    static std::string StripHTML(const std::string& html);
    // Removes every "<br>", then every "</br>"; other tags stay.
    static std::string StripTags(const std::string& input);
    // Every piece between separators, empty ones included: "a||b" split at '|' gives three.
    static std::vector<std::string> Split(const std::string& text, char separator);
    // Text put into HTML markup: "&", "<", ">", '"' and "'" become character references.
    static std::string EscapeHTML(const std::string& text);
};

}  // namespace Global::Tools
