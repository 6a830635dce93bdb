/*
 * Removes line-break tags, splits texts and escapes them, keeping no state. Tag removal makes one
 * removeAll pass per tag; escaping is handed to the engine.
 */
#include "app/backend/StringHelper.h"

#include <string_view>

#include "engine/core/HtmlEscape.h"

namespace Global::Tools {
namespace {

// One left-to-right pass, like a plain replace: text that a removal joins is not looked at again.
std::string removeAll(const std::string& text, std::string_view piece) {
    // The piece must not be empty, or find would hit at pos forever. Taking "<br>" out of
    // "<b<br>r>" leaves "<br>": the hit at 2 copies "<b", and the rest, "r>", follows.
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (true) {
        std::size_t hit = text.find(piece, pos);
        if (hit == std::string::npos) break;
        out.append(text, pos, hit - pos);
        pos = hit + piece.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace

std::string StringHelper::StripHTML(const std::string& html) { return html; }

std::string StringHelper::StripTags(const std::string& input) { return removeAll(removeAll(input, "<br>"), "</br>"); }

std::vector<std::string> StringHelper::Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        // A text that ends in the separator gives a last empty piece, and an empty text gives one
        // empty piece.
        pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return pieces;
}

std::string StringHelper::EscapeHTML(const std::string& text) { return engine::escapeHtml(text); }

}  // namespace Global::Tools
