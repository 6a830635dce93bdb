/*
 * Runs RegexValidator over a table of inputs for the email, password and phone kinds, and then
 * over kinds and text it cannot handle. An ordinary mismatch gives false. An unknown kind throws,
 * while malformed UTF-8 gives false and leaves a log line.
 */
#include "app/backend/RegexValidator.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using Global::Regexes;
using Global::RegexValidator;

namespace {

struct Case {
    Regexes kind;
    std::string input;
    bool valid;
    const char* why;
};

// Email and password patterns may match anywhere in the text, which is why an address between
// words passes and "ab Abcdefg1" passes on its last eight characters. The phone pattern must cover
// the whole text, apart from one final line break. Lengths count characters and not bytes:
// "Abcdéf1" takes eight bytes in UTF-8 but has seven characters, so it is too short.
const Case kCases[] = {
    {Regexes::email, "a@b.c", true, "letter, at sign, letter, dot, letter"},
    {Regexes::email, "a@b", false, "no dot group"},
    {Regexes::email, "first.last-name@my-host.example.com", true, "dots and hyphens, two dot groups"},
    {Regexes::email, "mail first.last@my-host.example.com today", true, "address between words"},
    {Regexes::email, "jürgen@müller.de", true, "\\w takes letters beyond ASCII"},
    {Regexes::email, "@b.c", false, "nothing before the at sign"},

    {Regexes::password, "Abcdefg1", true, "upper, six lower, digit"},
    {Regexes::password, "abcdefg1", false, "no upper-case letter"},
    {Regexes::password, "Abcdef1", false, "seven characters"},
    {Regexes::password, "Abcdefg1 ", false, "blank after every start with eight characters"},
    {Regexes::password, "ab Abcdefg1", true, "the part after the blank passes"},
    {Regexes::password, "abc Abcdef1", false, "seven characters after the blank"},
    {Regexes::password, "Abcdefg1\n", false, "a line break counts as white space"},
    {Regexes::password, "Abcdéf1", false, "seven characters in eight bytes: length counts characters"},
    {Regexes::password, "Abcdefg\u0661", true, "\\d takes Unicode digits (Arabic-Indic one)"},
    {Regexes::password, "ABCDEFGä1", false, "a-z is ASCII only: ä is no lower-case letter a to z"},

    {Regexes::phone, "+31 612 345 678", true, "code and three groups of three"},
    {Regexes::phone, "+31612345678", true, "the same without blanks"},
    {Regexes::phone, "+31 6 12345678", false, "one digit, then eight"},
    {Regexes::phone, "0612345678", false, "no leading plus sign"},
    {Regexes::phone, "?123456", true, "question mark and six digits"},
    {Regexes::phone, "  +31 (612) 345-678 x12  ", true, "blanks, brackets, hyphen and extension"},
    {Regexes::phone, "+31 612 345 678\n", true, "$ matches before a final line break"},
    {Regexes::phone, "+31 612 345 678\nx", false, "anchored to the whole text"},
};

}  // namespace

TEST(RegexValidator, AcceptsAndRejectsEachKindsTable) {
    for (const auto& c : kCases) {
        EXPECT_EQ(RegexValidator::IsValidRegex(c.kind, c.input), c.valid)
            << "kind " << static_cast<int>(c.kind) << " \"" << c.input << "\": " << c.why;
    }
}

TEST(RegexValidator, RejectsUnknownKindsAndInvalidText) {
    // Caught by hand because the exact message is compared, which a plain type check would not
    // cover.
    try {
        RegexValidator::IsValidRegex(static_cast<Regexes>(3), "x");
        FAIL() << "expected std::out_of_range";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "There is no such regex type available.");
    }
    EXPECT_THROW(RegexValidator::IsValidRegex(static_cast<Regexes>(-1), "x"), std::out_of_range);

    engine::Log::setEcho(false);
    engine::Log::clearHistory();
    // The byte 0xFF cannot occur in UTF-8. The text before it is a valid password, so the encoding
    // alone causes the refusal.
    EXPECT_FALSE(RegexValidator::IsValidRegex(Regexes::password, "Abcdefg1\xff"));
    EXPECT_TRUE(engine::Log::contains("not valid UTF-8"));
}
