#pragma once

#include <string>

struct ImDrawList;
struct ImVec2;

namespace engine {

// The app's line icons as a few strokes each, drawn into a Dear ImGui draw list.
class IconStrokes {
public:
    // center in draw-list pixels (top-left origin), size the icon's box, thickness the stroke;
    // seconds turns the spinner.
    static void draw(ImDrawList& list, const std::string& name, const ImVec2& center, float size, unsigned color,
                     float thickness, double seconds);
};

}  // namespace engine
