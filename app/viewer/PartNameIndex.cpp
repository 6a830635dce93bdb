/*
 * Keeps a sorted list of folded names and searches it for what the user types. rebuild() folds
 * each name once, so suggest() folds only the query and then scans the list for substrings. Both
 * sides must go through the same fold(), or matches are missed. The list is a snapshot: objects
 * renamed, shown or hidden later count only after another rebuild().
 */
#include "app/viewer/PartNameIndex.h"

#include <algorithm>
#include <tuple>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "engine/core/GameObject.h"

namespace {

template <class F>
void forActiveBelow(const engine::GameObject& o, F&& f) {
    for (const auto& child : o.children()) {
        // A switched-off object hides everything below it, so its subtree is skipped too.
        if (!child->activeSelf()) continue;
        f(*child);
        forActiveBelow(*child, f);
    }
}

bool wordStartsAt(const std::string& s, std::size_t pos) {
    // Reads the character before pos, so pos must be above 0; suggest() handles a match at 0
    // itself.
    const unsigned char before = static_cast<unsigned char>(s[pos - 1]);
    return before == ' ' || before == '-' || before == '_' || before == '/' || before == '.' || before == '(';
}

}  // namespace

std::string PartNameIndex::fold(std::string_view text) {
    // Most part numbers are plain ASCII: lower case is all their folding needs.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string out(text);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // If ICU fails, the text stays composed: its accents then remain, but case is still folded
    // below.
    if (U_SUCCESS(status) && nfd) {
        icu::UnicodeString decomposed = nfd->normalize(s, status);
        if (U_SUCCESS(status)) s = decomposed;
    }
    icu::UnicodeString bare;
    for (int32_t i = 0; i < s.length();) {
        const UChar32 c = s.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
        i += U16_LENGTH(c);
    }
    bare.foldCase();
    std::string out;
    bare.toUTF8String(out);
    return out;
}

void PartNameIndex::rebuild(const engine::GameObject& model) {
    entries_.clear();
    forActiveBelow(model, [&](const engine::GameObject& o) { entries_.push_back({fold(o.name()), o.name()}); });
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return std::tie(a.folded, a.name) < std::tie(b.folded, b.name); });
    // Equal names fold alike, so the sort has put them side by side, as unique needs. Names that
    // differ only in case or accents, such as "Bolt" and "BOLT", both stay.
    entries_.erase(std::unique(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.name == b.name; }),
                   entries_.end());
}

std::vector<std::string> PartNameIndex::suggest(std::string_view typed, std::size_t max) const {
    const std::string query = fold(typed);
    // An empty query would be found at position 0 of every name and suggest them all.
    if (query.empty() || max == 0) return {};
    // (tier, length, position in the sorted list): entries are sorted, so the last key is the
    // alphabetical order.
    std::vector<std::tuple<int, std::size_t, std::size_t>> hits;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string& f = entries_[i].folded;
        std::size_t pos = f.find(query);
        if (pos == std::string::npos) continue;
        int tier = 2;
        if (pos == 0) {
            tier = 0;
        } else {
            // The first match may lie inside a word while a later one starts a word: "in" is found
            // at 2 in "main inlet", after an "a", then at 5, after the space, which makes it tier
            // 1.
            for (; pos != std::string::npos; pos = f.find(query, pos + 1))
                if (wordStartsAt(f, pos)) {
                    tier = 1;
                    break;
                }
        }
        // The length is counted in bytes of the folded name, and the index leads back to the name
        // as written.
        hits.emplace_back(tier, f.size(), i);
    }
    const std::size_t n = std::min(max, hits.size());
    // Only the first n hits need to be in order, and n never exceeds the number of hits.
    std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(n), hits.end());
    std::vector<std::string> out;
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) out.push_back(entries_[std::get<2>(hits[k])].name);
    return out;
}
