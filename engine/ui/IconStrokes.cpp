#include "engine/ui/IconStrokes.h"

#include <cmath>

#include <imgui.h>

namespace engine {
namespace {

constexpr float kPi = 3.14159265f;

// With size 24 centred at (100, 100), h is 12 and at(0.5, -0.5) is (106, 94). Positions and radii
// scale with h but t does not, so the stroke thickness is independent of the icon's size.
struct Pen {
    ImDrawList& list;
    ImVec2 c;
    float h;  // half the box
    ImU32 col;
    float t;

    ImVec2 at(float x, float y) const { return ImVec2(c.x + x * h, c.y + y * h); }  // x right, y down, -1..1
    void line(float x0, float y0, float x1, float y1) const { list.AddLine(at(x0, y0), at(x1, y1), col, t); }
    void polyline(std::initializer_list<ImVec2> pts, bool closed = false) const {
        for (const auto& p : pts) list.PathLineTo(at(p.x, p.y));
        // PathStroke also empties the path, so the next shape does not continue this one.
        list.PathStroke(col, closed ? ImDrawFlags_Closed : 0, t);
    }
    void circle(float x, float y, float r) const { list.AddCircle(at(x, y), r * h, col, 0, t); }
    void dot(float x, float y, float r) const { list.AddCircleFilled(at(x, y), r * h, col); }
    // An arc of radius r (box units) from angle a0 to a1 (radians, 0 is right, clockwise on screen).
    void arc(float x, float y, float r, float a0, float a1) const {
        list.PathArcTo(at(x, y), r * h, a0, a1, 24);
        list.PathStroke(col, 0, t);
    }
    // The arrow points along angle, and len is in box units.
    void arrowHead(float x, float y, float angle, float len) const {
        // Two strokes back from the tip at +-35 degrees.
        for (float s : {-1.0f, 1.0f}) {
            float a = angle + kPi + s * 0.6f;
            line(x, y, x + std::cos(a) * len, y + std::sin(a) * len);
        }
    }
};

}  // namespace

void IconStrokes::draw(ImDrawList& list, const std::string& name, const ImVec2& center, float size, unsigned color,
                       float thickness, double seconds) {
    Pen p{list, center, size * 0.5f, color, thickness};
    if (name == "eye" || name == "eyeClosed") {
        p.arc(0, 0.9f, 1.3f, -kPi * 0.5f - 0.75f, -kPi * 0.5f + 0.75f);
        p.arc(0, -0.9f, 1.3f, kPi * 0.5f - 0.75f, kPi * 0.5f + 0.75f);
        p.circle(0, 0, 0.28f);
        if (name == "eyeClosed") p.line(-0.8f, 0.8f, 0.8f, -0.8f);
    } else if (name == "search") {
        p.circle(-0.15f, -0.15f, 0.55f);
        p.line(0.25f, 0.25f, 0.85f, 0.85f);
    } else if (name == "undo") {
        p.arc(0.05f, 0.1f, 0.65f, -kPi * 0.95f, kPi * 0.45f);
        p.arrowHead(-0.6f, 0.02f, kPi * 0.45f, 0.4f);
    } else if (name == "reset") {
        p.arc(0, 0, 0.7f, -kPi * 0.35f, kPi * 1.35f);
        p.arrowHead(0.41f, -0.57f, -kPi * 0.15f, 0.4f);
    } else if (name == "home") {
        // A house: back to the start.
        p.polyline({{-0.85f, -0.05f}, {0.0f, -0.8f}, {0.85f, -0.05f}});
        p.polyline({{-0.6f, -0.25f}, {-0.6f, 0.8f}, {0.6f, 0.8f}, {0.6f, -0.25f}});
        p.polyline({{-0.2f, 0.8f}, {-0.2f, 0.3f}, {0.2f, 0.3f}, {0.2f, 0.8f}});
    } else if (name == "fit") {
        // Four arrows out to the corners: the whole model in view.
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                p.line(sx * 0.25f, sy * 0.25f, sx * 0.8f, sy * 0.8f);
                p.line(sx * 0.8f, sy * 0.8f, sx * 0.4f, sy * 0.8f);
                p.line(sx * 0.8f, sy * 0.8f, sx * 0.8f, sy * 0.4f);
            }
    } else if (name == "basket") {
        p.polyline({{-0.9f, -0.55f}, {-0.65f, -0.55f}, {-0.4f, 0.45f}, {0.65f, 0.45f}, {0.85f, -0.3f}, {-0.55f, -0.3f}});
        p.dot(-0.3f, 0.75f, 0.12f);
        p.dot(0.55f, 0.75f, 0.12f);
    } else if (name == "help") {
        p.circle(0, 0, 0.9f);
        p.arc(0, -0.25f, 0.28f, -kPi, kPi * 0.4f);
        p.line(0.08f, 0.0f, 0.0f, 0.25f);
        p.dot(0, 0.5f, 0.08f);
    } else if (name == "back") {
        p.polyline({{0.3f, -0.7f}, {-0.4f, 0.0f}, {0.3f, 0.7f}});
    } else if (name == "close") {
        p.line(-0.6f, -0.6f, 0.6f, 0.6f);
        p.line(-0.6f, 0.6f, 0.6f, -0.6f);
    } else if (name == "phone") {
        p.polyline({{-0.7f, -0.55f}, {-0.45f, -0.8f}, {-0.15f, -0.45f}, {-0.35f, -0.2f}, {0.2f, 0.35f}, {0.45f, 0.15f},
                    {0.8f, 0.45f}, {0.55f, 0.7f}, {0.2f, 0.75f}, {-0.4f, 0.3f}, {-0.75f, -0.2f}},
                   true);
    } else if (name == "plus") {
        p.line(-0.6f, 0, 0.6f, 0);
        p.line(0, -0.6f, 0, 0.6f);
    } else if (name == "minus") {
        p.line(-0.6f, 0, 0.6f, 0);
    } else if (name == "check") {
        p.polyline({{-0.65f, 0.0f}, {-0.2f, 0.45f}, {0.65f, -0.45f}});
    } else if (name == "spinner") {
        float a = static_cast<float>(std::fmod(seconds, 1.0) * 2.0 * kPi);
        p.arc(0, 0, 0.75f, a, a + kPi * 1.5f);
    } else if (name == "machine") {
        p.polyline({{-0.85f, 0.35f}, {-0.85f, -0.15f}, {-0.2f, -0.15f}, {0.05f, -0.6f}, {0.55f, -0.6f}, {0.85f, -0.1f},
                    {0.85f, 0.35f}},
                   true);
        p.circle(-0.45f, 0.6f, 0.22f);
        p.circle(0.5f, 0.6f, 0.22f);
    } else if (name == "isolate") {
        // A part alone inside the corners of a frame.
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                p.line(sx * 0.85f, sy * 0.85f, sx * 0.45f, sy * 0.85f);
                p.line(sx * 0.85f, sy * 0.85f, sx * 0.85f, sy * 0.45f);
            }
        p.polyline({{-0.3f, -0.3f}, {0.3f, -0.3f}, {0.3f, 0.3f}, {-0.3f, 0.3f}}, true);
    } else if (name == "settings") {
        p.circle(0, 0, 0.3f);
        for (int i = 0; i < 8; ++i) {
            float a = static_cast<float>(i) * kPi / 4;
            p.line(std::cos(a) * 0.55f, std::sin(a) * 0.55f, std::cos(a) * 0.85f, std::sin(a) * 0.85f);
        }
        p.circle(0, 0, 0.6f);
    } else if (name == "measure") {
        // A ruler laid across, with its ticks.
        p.polyline({{-0.9f, 0.45f}, {0.45f, -0.9f}, {0.9f, -0.45f}, {-0.45f, 0.9f}}, true);
        for (int i = 1; i <= 4; ++i) {
            const float f = static_cast<float>(i) * 0.27f, len = i % 2 ? 0.3f : 0.18f;
            p.line(-0.9f + f, 0.45f - f, -0.9f + f + len * 0.7f, 0.45f - f + len * 0.7f);
        }
    } else if (name == "explode") {
        // A centre block with four pieces pushed out along the diagonals.
        p.polyline({{-0.22f, -0.22f}, {0.22f, -0.22f}, {0.22f, 0.22f}, {-0.22f, 0.22f}}, true);
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                p.polyline({{sx * 0.55f, sy * 0.55f},
                            {sx * 0.9f, sy * 0.55f},
                            {sx * 0.9f, sy * 0.9f},
                            {sx * 0.55f, sy * 0.9f}},
                           true);
                p.line(sx * 0.3f, sy * 0.3f, sx * 0.45f, sy * 0.45f);
            }
    } else if (name == "focus") {
        // Cross hairs on a target: fly to the part.
        p.circle(0, 0, 0.55f);
        p.dot(0, 0, 0.12f);
        p.line(0, -0.95f, 0, -0.7f);
        p.line(0, 0.7f, 0, 0.95f);
        p.line(-0.95f, 0, -0.7f, 0);
        p.line(0.7f, 0, 0.95f, 0);
    } else if (name == "size") {
        // A box with its width and height marked.
        p.polyline({{-0.5f, -0.3f}, {0.5f, -0.3f}, {0.5f, 0.7f}, {-0.5f, 0.7f}}, true);
        p.line(-0.5f, -0.7f, 0.5f, -0.7f);
        p.line(-0.5f, -0.85f, -0.5f, -0.55f);
        p.line(0.5f, -0.85f, 0.5f, -0.55f);
        p.line(0.85f, -0.3f, 0.85f, 0.7f);
    } else if (name == "tree") {
        // An assembly tree: a root and three indented rows below it.
        p.polyline({{-0.85f, -0.85f}, {-0.35f, -0.85f}, {-0.35f, -0.45f}, {-0.85f, -0.45f}}, true);
        p.line(-0.6f, -0.45f, -0.6f, 0.65f);
        for (float y : {-0.05f, 0.3f, 0.65f}) {
            p.line(-0.6f, y, -0.2f, y);
            p.line(0.05f, y, 0.85f, y);
        }
    }
}

}  // namespace engine
