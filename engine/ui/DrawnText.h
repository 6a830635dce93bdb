#pragma once

#include <string>
#include <vector>

#include "engine/ui/UiRect.h"

namespace engine {

class Text;

// A text label as the last painted frame showed it: the lines drawn (an ellipsis where the text
// was cut), their widths and the box they were drawn in, in screen pixels.
struct DrawnText {
    const Text* text = nullptr;
    UiRect box;
    UiRect ink;  // the lines' own extent (a line's width by the line height)
    std::vector<std::string> lines;
    std::vector<float> widths;
    bool cut = false;  // part of the text is not shown
};

}  // namespace engine
