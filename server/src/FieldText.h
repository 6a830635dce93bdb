#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace server {

// The text of one field that goes into a mail or a stored request. Line breaks (CR, LF, CRLF,
// U+2028, U+2029) and tabs become single spaces, so a field stays on its line; any other control
// character (C0 with NUL, DEL, C1) or a bidirectional embedding, override or isolate
// (U+202A-U+202E, U+2066-U+2069), which could hide or reorder what the service desk reads, makes
// the field unusable. Bytes that are not UTF-8 are left to the HTML escaping.
class FieldText {
public:
    // The cleaned text; empty when the field must be refused.
    static std::optional<std::string> clean(std::string_view text);
    // The refusal naming the field.
    static std::string refusal(std::string_view field);
    // An amount as the mail and the basket carry it: a whole number from 1 to 2^31 - 1.
    static bool amountInRange(std::string_view digits);
    static std::string amountRefusal(std::string_view field);
};

}  // namespace server
