/*
 * Checks the translation of \w and \d into Unicode properties and then its effect on matching. The
 * first test compares pattern text, the second runs translated classes through Pcre2Pattern, and
 * the third confirms that RegexValidator's email and password kinds follow the same rules.
 */
#include "app/backend/Pcre2Pattern.h"
#include "app/backend/RegexValidator.h"
#include "app/backend/UnicodeClasses.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using Global::Regexes;
using Global::RegexValidator;

namespace {

// The form used outside a character class. Inside one, the same four properties are inserted
// without the brackets, since the surrounding class already supplies them: [\w-] becomes
// [\p{L}\p{Mn}\p{Nd}\p{Pc}-].
constexpr const char* kWord = R"([\p{L}\p{Mn}\p{Nd}\p{Pc}])";

TEST(UnicodeClasses, RewritesWordAndDigitClassesInsideAndOutsideClassesOnly) {
    struct Case {
        std::string pattern;
        std::string expected;
    };
    const Case cases[] = {
        {R"(\w+@\d)", std::string(kWord) + R"(+@\p{Nd})"},
        {R"([\w-]+)", R"([\p{L}\p{Mn}\p{Nd}\p{Pc}-]+)"},
        {R"([\w\.\-_])", R"([\p{L}\p{Mn}\p{Nd}\p{Pc}\.\-_])"},
        {R"(\W\D[\D])", R"([^\p{L}\p{Mn}\p{Nd}\p{Pc}]\P{Nd}[\P{Nd}])"},
        // An escaped backslash before w is a backslash and a letter.
        {R"(\\w)", R"(\\w)"},
        // Quoted text and POSIX classes stay as written; "]" first in a class is a member.
        {R"(\Q\w\E\w)", std::string(R"(\Q\w\E)") + kWord},
        {R"([]\d][[:alpha:]\w])", R"([]\p{Nd}][[:alpha:]\p{L}\p{Mn}\p{Nd}\p{Pc}])"},
        {R"([^]\w])", R"([^]\p{L}\p{Mn}\p{Nd}\p{Pc}])"},
        {"^(a|b)\r\n\t$", "^(a|b)\r\n\t$"},
    };
    for (const auto& c : cases) EXPECT_EQ(UnicodeClasses::translate(c.pattern), c.expected) << c.pattern;
    // \D inside a class can be written as \P{Nd}, but \W negates a union of four properties, which
    // cannot be listed as plain members. It is refused so that no wrong pattern results.
    EXPECT_THROW(UnicodeClasses::translate(R"([\W])"), std::invalid_argument);
}

TEST(UnicodeClasses, WordTakesMarksAndConnectorsButNotOtherNumbers) {
    const Pcre2Pattern word(R"(^\w+$)");
    const Pcre2Pattern digit(R"(^\d+$)");
    struct Case {
        const char* text;
        bool word;
        bool digit;
        const char* why;
    };
    const Case cases[] = {
        {"abc", true, false, "ASCII letters"},
        {"e\u0301", true, false, "a letter with a combining acute (a nonspacing mark)"},
        {"a\u203Fb", true, false, "undertie, a connector punctuation"},
        {"\u0661\u0662", true, true, "Arabic-Indic digits are decimal digits"},
        {"x\u00B2", false, false, "superscript two is a number but no decimal digit"},
        {"\u2160", false, false, "Roman numeral one is a letter number, not a letter"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(word.search(c.text), c.word) << c.why;
        EXPECT_EQ(digit.search(c.text), c.digit) << c.why;
    }
}

TEST(UnicodeClasses, RegistrationPatternsUseTheSameClasses) {
    EXPECT_TRUE(RegexValidator::IsValidRegex(Regexes::email, "jose\u0301@example.com"));
    // The superscript stands directly before the at sign, so no shorter match can step around it.
    EXPECT_FALSE(RegexValidator::IsValidRegex(Regexes::email, "a\u00B2@example.com"));
    EXPECT_TRUE(RegexValidator::IsValidRegex(Regexes::password, "Abcdefg\u0663"));
    EXPECT_FALSE(RegexValidator::IsValidRegex(Regexes::password, "Abcdefg\u00B2"));
}

}  // namespace
