/*
 * Turns the bytes of an HTTP reply into UTF-8 text. The character set is looked up among the
 * Content-Type parameters, the bytes go through ICU by way of UTF-16, and a leading byte-order
 * mark is cut off last. Failures fall back instead of being reported to the caller: a reply that
 * names no set counts as UTF-8, a set that cannot be converted is read as UTF-8, and if that fails
 * too the bytes come back unchanged.
 */
#include "engine/net/CharsetDecoder.h"

#include <unicode/ucnv.h>

#include <cctype>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "engine/net/HttpResponse.h"

namespace engine {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // std::tolower is undefined for negative values other than EOF, and a plain char above 127 can
    // be negative, hence the casts.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// The bytes through ICU's converter for the set into UTF-16, then out as UTF-8.
std::optional<std::string> convert(std::string_view bytes, const std::string& charset) {
    UErrorCode status = U_ZERO_ERROR;
    Converter from(ucnv_open(charset.c_str(), &status));
    if (U_FAILURE(status) || !from) return std::nullopt;
    status = U_ZERO_ERROR;
    Converter utf8(ucnv_open("UTF-8", &status));
    if (U_FAILURE(status) || !utf8) return std::nullopt;

    // At most 2 UTF-16 units per input byte, at most 3 UTF-8 bytes per unit.
    std::string out(bytes.size() * 3 + 4, '\0');
    char* target = out.data();
    const char* source = bytes.data();
    std::vector<UChar> pivot(1024);
    UChar* pivotSource = pivot.data();
    UChar* pivotTarget = pivot.data();
    status = U_ZERO_ERROR;
    // The whole input goes through in one call: the first true resets both converters, the second
    // marks the end of the input, so a sequence cut off there is treated as malformed, not held
    // back for more bytes.
    ucnv_convertEx(utf8.get(), from.get(), &target, out.data() + out.size(), &source, bytes.data() + bytes.size(),
                   pivot.data(), &pivotSource, &pivotTarget, pivot.data() + pivot.size(), true, true, &status);
    if (U_FAILURE(status)) return std::nullopt;
    // target now stands just past the last byte written. The single byte E9 in ISO-8859-1 becomes
    // C3 A9: out starts with 7 bytes and is cut to 2.
    out.resize(static_cast<std::size_t>(target - out.data()));
    return out;
}

}  // namespace

std::optional<std::string> CharsetDecoder::charsetOf(std::string_view contentType) {
    std::size_t semicolon = contentType.find(';');
    while (semicolon != std::string_view::npos) {
        std::string_view rest = contentType.substr(semicolon + 1);
        const std::size_t next = rest.find(';');
        std::string_view parameter = trim(rest.substr(0, next));
        const std::size_t eq = parameter.find('=');
        if (eq != std::string_view::npos && sameName(trim(parameter.substr(0, eq)), "charset")) {
            std::string_view value = trim(parameter.substr(eq + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
            if (!value.empty()) return std::string(value);
        }
        // next counts from the start of rest, which is semicolon + 1 in the whole value. In "a/b;
        // x=1; charset=utf-8" the first semicolon is at 3 and next is 4, so the search goes on at
        // 8.
        semicolon = next == std::string_view::npos ? next : semicolon + 1 + next;
    }
    return std::nullopt;
}

std::string CharsetDecoder::toUtf8(std::string_view bytes, const std::string& charset) {
    std::optional<std::string> text = convert(bytes, charset);
    if (!text) {
        Log::line("[CharsetDecoder] Unknown character set \"" + charset + "\"; the reply is read as UTF-8.");
        text = convert(bytes, "UTF-8");
    }
    std::string result = text.value_or(std::string(bytes));
    // Checked after the conversion, so a mark that arrived as FF FE in UTF-16LE is found as well.
    if (std::string_view(result).substr(0, kByteOrderMark.size()) == kByteOrderMark) result.erase(0, kByteOrderMark.size());
    return result;
}

std::string CharsetDecoder::bodyText(const HttpResponse& response) {
    const std::optional<std::string> type = response.header("Content-Type");
    const std::optional<std::string> charset = type ? charsetOf(*type) : std::nullopt;
    return toUtf8(response.body, charset.value_or("UTF-8"));
}

}  // namespace engine
