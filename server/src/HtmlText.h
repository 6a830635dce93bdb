#pragma once

#include <string>
#include <string_view>

namespace server {

// Text placed into HTML (mails, pages) goes through here so that it can never become markup.
class HtmlText {
public:
    static std::string escape(std::string_view text);
    // The character references escape() writes (and "&apos;", "&#x27;") back to characters;
    // anything else stays as it is.
    static std::string unescape(std::string_view text);
    // A cell that may arrive escaped or raw, made safe once: decoded, then escaped.
    static std::string escapeCell(std::string_view text) { return escape(unescape(text)); }
};

}  // namespace server
