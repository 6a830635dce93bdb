/*
 * Rewrites a regular expression in one pass from left to right, replacing class shorthands with
 * Unicode properties. Besides its position the scan keeps one flag, whether it stands inside a
 * bracketed class, because \w needs brackets of its own outside a class and none inside. Escapes,
 * quotes and POSIX names are taken as whole units, so a bracket in them does not change the flag.
 */
#include "app/backend/UnicodeClasses.h"

#include <stdexcept>

namespace {

constexpr std::string_view kWordMembers = R"(\p{L}\p{Mn}\p{Nd}\p{Pc})";

}  // namespace

std::string UnicodeClasses::translate(std::string_view pattern) {
    std::string out;
    out.reserve(pattern.size() + 32);
    bool inClass = false;
    std::size_t i = 0;
    while (i < pattern.size()) {
        char c = pattern[i];
        if (c == '\\' && i + 1 < pattern.size()) {
            char e = pattern[i + 1];
            if (e == 'Q') {
                // Quoted text runs to \E (or the end) and is copied untouched.
                std::size_t end = pattern.find("\\E", i + 2);
                std::size_t stop = end == std::string_view::npos ? pattern.size() : end + 2;
                out.append(pattern.substr(i, stop - i));
                i = stop;
                continue;
            }
            if (e == 'w') {
                if (inClass) {
                    // "[\w.]" becomes "[\p{L}\p{Mn}\p{Nd}\p{Pc}.]".
                    out += kWordMembers;
                } else {
                    out += '[';
                    out += kWordMembers;
                    out += ']';
                }
            } else if (e == 'W') {
                // A class can only add sets together, while \W is what lies outside four sets at
                // once.
                if (inClass) throw std::invalid_argument("\\W inside a character class is not supported.");
                out += "[^";
                out += kWordMembers;
                out += ']';
            } else if (e == 'd') {
                out += R"(\p{Nd})";
            } else if (e == 'D') {
                out += R"(\P{Nd})";
            } else {
                // Taking both characters keeps "\[" from opening a class and the "w" of "\\w" from
                // being read as a shorthand.
                out += c;
                out += e;
            }
            i += 2;
            continue;
        }
        if (!inClass && c == '[') {
            inClass = true;
            out += c;
            ++i;
            // A "]" right after "[" or "[^" is a member, not the end of the class.
            if (i < pattern.size() && pattern[i] == '^') out += pattern[i++];
            if (i < pattern.size() && pattern[i] == ']') out += pattern[i++];
            continue;
        }
        if (inClass && c == '[' && i + 1 < pattern.size() && pattern[i + 1] == ':') {
            std::size_t end = pattern.find(":]", i + 2);
            if (end != std::string_view::npos) {
                // In "[[:alpha:]\w]" the "]" of the POSIX name must not end the class, or \w would
                // get brackets of its own.
                out.append(pattern.substr(i, end + 2 - i));
                i = end + 2;
                continue;
            }
        }
        if (inClass && c == ']') inClass = false;
        out += c;
        ++i;
    }
    return out;
}
