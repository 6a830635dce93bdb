#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace engine {

// UTF-8 text one character at a time, for editing, counting and masking. A malformed lead byte
// counts as one character and a sequence cut off by the end stops there, so no input makes a loop
// stall or read past the text.
class Utf8 {
public:
    struct Character {
        char32_t codePoint = 0;
        std::size_t offset = 0;  // of its first byte in the text
        std::size_t length = 0;  // in bytes
    };

    static bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
    // The character whose first byte is text[offset] (offset < text.size()).
    static Character decode(std::string_view text, std::size_t offset);
    static std::vector<Character> characters(std::string_view text);
    // Characters in the text: the bytes that do not continue a sequence.
    static std::size_t count(std::string_view text);
};

}  // namespace engine
