#include "app/viewer/PartNameIndex.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "engine/core/GameObject.h"

namespace {

void collectNames(const engine::GameObject& o, std::unordered_set<std::string>& out) {
    for (const auto& child : o.children()) {
        if (!child->activeSelf()) continue;
        out.insert(child->name());
        collectNames(*child, out);
    }
}

bool wordStartsAt(const std::string& s, std::size_t pos) {
    const unsigned char before = static_cast<unsigned char>(s[pos - 1]);
    return before == ' ' || before == '-' || before == '_' || before == '/' || before == '.' || before == '(';
}

}  // namespace

std::string PartNameIndex::fold(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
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
    std::unordered_set<std::string> names;
    collectNames(model, names);
    entries_.clear();
    entries_.reserve(names.size());
    for (const auto& n : names) entries_.push_back({fold(n), n});
    std::sort(entries_.begin(), entries_.end(),
              [](const Entry& a, const Entry& b) { return std::tie(a.folded, a.name) < std::tie(b.folded, b.name); });
}

std::vector<std::string> PartNameIndex::suggest(std::string_view typed, std::size_t max) const {
    const std::string query = fold(typed);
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
            for (; pos != std::string::npos; pos = f.find(query, pos + 1))
                if (wordStartsAt(f, pos)) {
                    tier = 1;
                    break;
                }
        }
        hits.emplace_back(tier, f.size(), i);
    }
    const std::size_t n = std::min(max, hits.size());
    std::partial_sort(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(n), hits.end());
    std::vector<std::string> out;
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) out.push_back(entries_[std::get<2>(hits[k])].name);
    return out;
}
