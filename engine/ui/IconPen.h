#pragma once

#include <initializer_list>

#include <glm/glm.hpp>

struct ImDrawList;

namespace engine {

// Draws one line icon's strokes into its box: points are box units, -1..1, x right, y down. The
// icons themselves are registered by the app (IconRegistry).
class IconPen {
public:
    // center in draw-list pixels (top-left origin), size the icon's box, thickness the stroke;
    // seconds is the clock, for icons that move.
    IconPen(ImDrawList& list, glm::vec2 center, float size, unsigned color, float thickness, double seconds);

    void line(float x0, float y0, float x1, float y1) const;
    void polyline(std::initializer_list<glm::vec2> points, bool closed = false) const;
    void circle(float x, float y, float r) const;
    void dot(float x, float y, float r) const;  // filled
    // An arc of radius r from angle a0 to a1 (radians, 0 is right, clockwise on screen).
    void arc(float x, float y, float r, float a0, float a1) const;
    // Two strokes of length len back from the tip (x, y) of a line heading at angle.
    void arrowHead(float x, float y, float angle, float len) const;
    double seconds() const { return seconds_; }

private:
    glm::vec2 at(float x, float y) const { return center_ + glm::vec2(x, y) * half_; }

    ImDrawList& list_;
    glm::vec2 center_;
    float half_;  // half the box
    unsigned color_;
    float thickness_;
    double seconds_;
};

}  // namespace engine
