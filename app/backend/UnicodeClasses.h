#pragma once

#include <string>
#include <string_view>

// The app's patterns read "\w" as a Unicode letter, decimal digit, nonspacing mark or connector
// punctuation, and "\d" as a Unicode decimal digit. PCRE2's own classes under UCP differ (its \w
// lacks the marks, its \d is the same but \w takes every number), so patterns are rewritten with
// explicit properties before they are compiled.
class UnicodeClasses {
public:
    // \w, \W, \d and \D outside a class, and \w, \d, \D inside one, become property classes;
    // everything else (other escapes, \Q...\E quotes, POSIX classes) stays as written. Throws
    // std::invalid_argument for \W inside a class, which has no property form there.
    static std::string translate(std::string_view pattern);
};
