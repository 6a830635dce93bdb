/*
 * Escapes text through the engine's helper and decodes a fixed set of character references in one
 * pass from left to right.
 */
#include "server/src/HtmlText.h"

#include <utility>

#include "engine/core/HtmlEscape.h"

namespace server {

std::string HtmlText::escape(std::string_view text) { return engine::escapeHtml(text); }

std::string HtmlText::unescape(std::string_view text) {
    static constexpr std::pair<std::string_view, char> kReferences[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&apos;", '\''}, {"&#x27;", '\''}};
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [reference, c] : kReferences) {
                if (text.substr(i, reference.size()) == reference) {
                    out += c;
                    // Skipping the whole reference keeps its result from being decoded again:
                    // "&amp;lt;" becomes "&lt;", not "<".
                    i += reference.size();
                    replaced = true;
                    break;
                }
            }
        }
        // An ampersand that starts no listed reference is copied like any other character.
        if (!replaced) out += text[i++];
    }
    return out;
}

}  // namespace server
