#pragma once

#include <string>
#include <string_view>

// The collapsed machine list separates fields with "~" and records with "%". A name or path
// that holds either character is carried with a stand-in for it (the private-use characters
// U+F07E and U+F025, as other systems map reserved characters), and read back as the original.
class CollapsedFieldText {
public:
    static bool holdsSeparator(std::string_view field);
    // The field with each "~" and "%" replaced by its stand-in.
    static std::string encode(std::string_view field);
    // The field as it was before encode.
    static std::string decode(std::string_view field);
};
