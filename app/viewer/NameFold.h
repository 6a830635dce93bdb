#pragma once

#include <string>
#include <string_view>

// Part names as the tree's filter compares them: case folded and without accents ("Écrou" and
// "ecrou" match), by ICU's Unicode case folding and canonical decomposition. Names in plain
// ASCII, the common case, take a fast path with the same result.
class NameFold {
public:
    static std::string fold(std::string_view utf8);
    static bool contains(std::string_view foldedText, std::string_view foldedNeedle) {
        return foldedText.find(foldedNeedle) != std::string_view::npos;
    }
};
