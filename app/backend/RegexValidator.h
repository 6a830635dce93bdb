#pragma once

#include "app/backend/Pcre2Pattern.h"
#include "app/backend/Regexes.h"

#include <map>
#include <string_view>

namespace Global {

// The registration form's e-mail, password and phone patterns, compiled once on first use.
class RegexValidator {
public:
    // True when the kind's pattern matches anywhere in the text (a search: only the phone
    // pattern anchors itself to the whole text). A kind without a pattern throws
    // std::out_of_range("There is no such regex type available.").
    static bool IsValidRegex(Regexes regexEnum, std::string_view input);

private:
    static const Pcre2Pattern& FetchRegexFromEnum(Regexes regexEnum);
    static const std::map<Regexes, Pcre2Pattern>& RegexList();
};

}  // namespace Global
