/*
 * Checks form input against one pattern per kind. IsValidRegex gets the pattern from
 * FetchRegexFromEnum, which looks it up in the map that RegexList builds on its first call and
 * keeps for the rest of the run.
 */
#include "app/backend/RegexValidator.h"

#include <stdexcept>

namespace Global {

const std::map<Regexes, Pcre2Pattern>& RegexValidator::RegexList() {
    // The language runs this initialiser once even if several threads arrive together; a pattern
    // that does not compile would throw from the check that came first.
    static const std::map<Regexes, Pcre2Pattern> list = [] {
        std::map<Regexes, Pcre2Pattern> m;
        // In "[\w\-_]" the hyphen after \w is a literal hyphen; PCRE2 wants it escaped to say so.
        m.emplace(Regexes::email, Pcre2Pattern(R"(([\w\.\-_]+)?\w+@[\w\-_]+(\.\w+){1,})"));
        m.emplace(Regexes::password, Pcre2Pattern(R"((?=.{8,})(?=.*\d)(?=.*[a-z])(?=.*[A-Z])(?!.*\s).*$)"));
        m.emplace(Regexes::phone,
                  Pcre2Pattern(R"(^\s*[\+?](?:(\d{1,3}))?([-. (]*(\d{3})[-. )]*)?((\d{3})[-. ]*(\d{2,4})(?:[-.x ]*(\d+))?)\s*$)"));
        return m;
    }();
    return list;
}

const Pcre2Pattern& RegexValidator::FetchRegexFromEnum(Regexes regexEnum) {
    const auto& list = RegexList();
    auto it = list.find(regexEnum);
    if (it == list.end()) throw std::out_of_range("There is no such regex type available.");
    return it->second;
}

bool RegexValidator::IsValidRegex(Regexes regexEnum, std::string_view input) {
    return FetchRegexFromEnum(regexEnum).search(input);
}

}  // namespace Global
