#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
}

// The part names of a model for suggestions while the user types: every distinct name of the
// model's active objects below its root, compared case- and accent-insensitively (ICU case
// folding of the text with its combining marks removed, so "rolle", "ROLLE" and "rollé" all
// find "CW-2111 Roller").
class PartNameIndex {
public:
    static constexpr std::size_t kMaxSuggestions = 8;

    // Takes the names of the model's active objects below its root.
    void rebuild(const engine::GameObject& model);
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }

    // At most `max` names that contain the text, best first: names that start with it, then
    // names with a word that starts with it, then any other; within each, shorter names first,
    // then in alphabetical order. Nothing for a text that folds to nothing.
    std::vector<std::string> suggest(std::string_view typed, std::size_t max = kMaxSuggestions) const;

    // The text as compared: case-folded, without accents, in UTF-8.
    static std::string fold(std::string_view text);

private:
    struct Entry {
        std::string folded;
        std::string name;
    };
    std::vector<Entry> entries_;  // sorted by folded text, then name; one per name
};
