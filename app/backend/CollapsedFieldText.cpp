#include "app/backend/CollapsedFieldText.h"

namespace {

constexpr std::string_view kTildeStandIn = "\xEF\x81\xBE";    // U+F07E
constexpr std::string_view kPercentStandIn = "\xEF\x80\xA5";  // U+F025

// The search resumes behind the inserted text, so a replacement is not scanned again. from must
// not be empty, or the loop would not end.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

bool CollapsedFieldText::holdsSeparator(std::string_view field) { return field.find_first_of("~%") != std::string_view::npos; }

std::string CollapsedFieldText::encode(std::string_view field) {
    return replaceAll(replaceAll(std::string(field), "~", kTildeStandIn), "%", kPercentStandIn);
}

std::string CollapsedFieldText::decode(std::string_view field) {
    return replaceAll(replaceAll(std::string(field), kTildeStandIn, "~"), kPercentStandIn, "%");
}
