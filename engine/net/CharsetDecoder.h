#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct HttpResponse;

// Reply bodies as text: decoded from the character set that the reply's Content-Type names
// (UTF-8 when it names none), as UTF-8 without a leading byte-order mark.
class CharsetDecoder {
public:
    // The reply's body as UTF-8 text.
    static std::string bodyText(const HttpResponse& response);
    // The bytes in that character set as UTF-8; an unknown character set reads as UTF-8 (with a
    // log line). Sequences that are not valid in the set become U+FFFD.
    static std::string toUtf8(std::string_view bytes, const std::string& charset);
    // The "charset" parameter of a Content-Type value, without quotes; none when it has none.
    static std::optional<std::string> charsetOf(std::string_view contentType);
};

}  // namespace engine
