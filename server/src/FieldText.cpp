/*
 * Checks submitted text and turns it into the form the program uses. Cleaning walks the text one
 * code point at a time, replaces line breaks and tabs with a space, copies the rest byte for byte
 * and gives up at the first refused character. The amount check is separate and reads plain
 * digits. The refusal texts are built apart from the checks, so a caller pairs a failed check with
 * its message.
 */
#include "server/src/FieldText.h"

#include <cstdint>
#include <utility>

namespace server {
namespace {

// The code point of the UTF-8 sequence at `i` and its length; a byte that starts no valid
// sequence reads as itself with length 1.
std::pair<std::uint32_t, std::size_t> codePointAt(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t length = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 1;
    if (length == 1 || i + length > s.size()) return {b, 1};
    // The mask keeps the payload bits of the lead byte. For E2 80 A8 the length is 3 and the mask
    // 0x0f, which leaves 2; the two following bytes then build 0x80 and 0x2028.
    std::uint32_t cp = b & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xc0) != 0x80) return {b, 1};
        cp = (cp << 6) | (c & 0x3f);
    }
    return {cp, length};
}

bool refused(std::uint32_t cp) {
    return cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
}

}  // namespace

std::optional<std::string> FieldText::clean(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto [cp, length] = codePointAt(text, i);
        if (cp == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++length;  // CRLF is one break
        // Tested before refused(), which would otherwise turn away CR, LF and tab as characters
        // below 0x20.
        if (cp == '\r' || cp == '\n' || cp == '\t' || cp == 0x2028 || cp == 0x2029) {
            out += ' ';
        } else if (refused(cp)) {
            return std::nullopt;
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

std::string FieldText::refusal(std::string_view field) {
    return "The field " + std::string(field) + " holds a control character or a text-direction override.";
}

bool FieldText::amountInRange(std::string_view digits) {
    // Ten digits at most keep the sum far inside 64 bits; barring a leading zero excludes both "0"
    // and "007".
    if (digits.empty() || digits.size() > 10 || digits.front() == '0') return false;
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // "2147483648" also has ten digits and is stopped here.
    return value <= INT32_MAX;
}

std::string FieldText::amountRefusal(std::string_view field) {
    return "The field " + std::string(field) + " holds an amount that is not a whole number from 1 to 2147483647.";
}

}  // namespace server
