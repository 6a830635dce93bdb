#include "engine/ui/IconPen.h"

#include <cmath>

#include <imgui.h>

namespace engine {
namespace {

constexpr float kPi = 3.14159265f;

ImVec2 iv(glm::vec2 v) { return ImVec2(v.x, v.y); }

}  // namespace

IconPen::IconPen(ImDrawList& list, glm::vec2 center, float size, unsigned color, float thickness, double seconds)
    : list_(list), center_(center), half_(size * 0.5f), color_(color), thickness_(thickness), seconds_(seconds) {}

void IconPen::line(float x0, float y0, float x1, float y1) const { list_.AddLine(iv(at(x0, y0)), iv(at(x1, y1)), color_, thickness_); }

void IconPen::polyline(std::initializer_list<glm::vec2> points, bool closed) const {
    for (const auto& p : points) list_.PathLineTo(iv(at(p.x, p.y)));
    list_.PathStroke(color_, closed ? ImDrawFlags_Closed : 0, thickness_);
}

void IconPen::circle(float x, float y, float r) const { list_.AddCircle(iv(at(x, y)), r * half_, color_, 0, thickness_); }

void IconPen::dot(float x, float y, float r) const { list_.AddCircleFilled(iv(at(x, y)), r * half_, color_); }

void IconPen::arc(float x, float y, float r, float a0, float a1) const {
    list_.PathArcTo(iv(at(x, y)), r * half_, a0, a1, 24);
    list_.PathStroke(color_, 0, thickness_);
}

void IconPen::arrowHead(float x, float y, float angle, float len) const {
    // At +-35 degrees from the shaft.
    for (float s : {-1.0f, 1.0f}) {
        float a = angle + kPi + s * 0.6f;
        line(x, y, x + std::cos(a) * len, y + std::sin(a) * len);
    }
}

}  // namespace engine
