#pragma once

#include <string>
#include <string_view>

namespace engine {

// The text with the five characters that can change HTML markup ('&', '<', '>', '"', '\'')
// written as character references, for text from outside put into a mail or a page.
inline std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

}  // namespace engine
