#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// One compiled PCRE2 pattern with the options the app's validators rely on: UTF-8 text, Unicode
// classes (\w a letter, decimal digit, nonspacing mark or connector; \d a decimal digit; see
// UnicodeClasses), case-sensitive, white space in the pattern taken literally, "." not matching a line break, "$" at the end or
// before a final line break, line breaks being "\n". Searching is safe from several threads.
class Pcre2Pattern {
public:
    // Throws std::invalid_argument naming the offset (in the rewritten pattern) and PCRE2's reason
    // when it does not compile.
    explicit Pcre2Pattern(std::string_view pattern);
    ~Pcre2Pattern();
    Pcre2Pattern(Pcre2Pattern&&) noexcept;
    Pcre2Pattern& operator=(Pcre2Pattern&&) noexcept;

    // True when the pattern matches anywhere in the text. Text that is not valid UTF-8 never
    // matches (one log line says so).
    bool search(std::string_view subject) const;
    // The text of a capture group of the first match; none when nothing matches, the group took
    // no part in the match, or the text is not valid UTF-8.
    std::optional<std::string> firstGroup(std::string_view subject, int group) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
