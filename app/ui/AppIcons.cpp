#include "app/ui/AppIcons.h"

#include <cmath>
#include <string>

#include "engine/ui/IconPen.h"
#include "engine/ui/IconRegistry.h"

namespace {

using engine::IconPen;

constexpr float kPi = 3.14159265f;

void eye(const IconPen& p) {
    p.arc(0, 0.9f, 1.3f, -kPi * 0.5f - 0.75f, -kPi * 0.5f + 0.75f);
    p.arc(0, -0.9f, 1.3f, kPi * 0.5f - 0.75f, kPi * 0.5f + 0.75f);
    p.circle(0, 0, 0.28f);
}

struct IconRow {
    const char* name;
    void (*strokes)(const IconPen& pen);
};

// One row per icon: its name in scene files and its strokes in box units (-1..1, x right, y down).
const IconRow kIcons[] = {
    {"eye", eye},
    {"eyeClosed", [](const IconPen& p) {
         eye(p);
         p.line(-0.8f, 0.8f, 0.8f, -0.8f);
     }},
    {"search", [](const IconPen& p) {
        p.circle(-0.15f, -0.15f, 0.55f);
        p.line(0.25f, 0.25f, 0.85f, 0.85f);
     }},
    {"undo", [](const IconPen& p) {
        p.arc(0.05f, 0.1f, 0.65f, -kPi * 0.95f, kPi * 0.45f);
        p.arrowHead(-0.6f, 0.02f, kPi * 0.45f, 0.4f);
     }},
    {"reset", [](const IconPen& p) {
        p.arc(0, 0, 0.7f, -kPi * 0.35f, kPi * 1.35f);
        p.arrowHead(0.41f, -0.57f, -kPi * 0.15f, 0.4f);
     }},
    {"home", [](const IconPen& p) {
        // A house: back to the start.
        p.polyline({{-0.85f, -0.05f}, {0.0f, -0.8f}, {0.85f, -0.05f}});
        p.polyline({{-0.6f, -0.25f}, {-0.6f, 0.8f}, {0.6f, 0.8f}, {0.6f, -0.25f}});
        p.polyline({{-0.2f, 0.8f}, {-0.2f, 0.3f}, {0.2f, 0.3f}, {0.2f, 0.8f}});
     }},
    {"fit", [](const IconPen& p) {
        // Four arrows out to the corners: the whole model in view.
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                p.line(sx * 0.25f, sy * 0.25f, sx * 0.8f, sy * 0.8f);
                p.line(sx * 0.8f, sy * 0.8f, sx * 0.4f, sy * 0.8f);
                p.line(sx * 0.8f, sy * 0.8f, sx * 0.8f, sy * 0.4f);
            }
     }},
    {"basket", [](const IconPen& p) {
        p.polyline({{-0.9f, -0.55f}, {-0.65f, -0.55f}, {-0.4f, 0.45f}, {0.65f, 0.45f}, {0.85f, -0.3f}, {-0.55f, -0.3f}});
        p.dot(-0.3f, 0.75f, 0.12f);
        p.dot(0.55f, 0.75f, 0.12f);
     }},
    {"help", [](const IconPen& p) {
        p.circle(0, 0, 0.9f);
        p.arc(0, -0.25f, 0.28f, -kPi, kPi * 0.4f);
        p.line(0.08f, 0.0f, 0.0f, 0.25f);
        p.dot(0, 0.5f, 0.08f);
     }},
    {"back", [](const IconPen& p) {
        p.polyline({{0.3f, -0.7f}, {-0.4f, 0.0f}, {0.3f, 0.7f}});
     }},
    {"close", [](const IconPen& p) {
        p.line(-0.6f, -0.6f, 0.6f, 0.6f);
        p.line(-0.6f, 0.6f, 0.6f, -0.6f);
     }},
    {"phone", [](const IconPen& p) {
        p.polyline({{-0.7f, -0.55f}, {-0.45f, -0.8f}, {-0.15f, -0.45f}, {-0.35f, -0.2f}, {0.2f, 0.35f}, {0.45f, 0.15f},
                    {0.8f, 0.45f}, {0.55f, 0.7f}, {0.2f, 0.75f}, {-0.4f, 0.3f}, {-0.75f, -0.2f}},
                   true);
     }},
    {"plus", [](const IconPen& p) {
        p.line(-0.6f, 0, 0.6f, 0);
        p.line(0, -0.6f, 0, 0.6f);
     }},
    {"minus", [](const IconPen& p) {
        p.line(-0.6f, 0, 0.6f, 0);
     }},
    {"check", [](const IconPen& p) {
        p.polyline({{-0.65f, 0.0f}, {-0.2f, 0.45f}, {0.65f, -0.45f}});
     }},
    {"spinner", [](const IconPen& p) {
        float a = static_cast<float>(std::fmod(p.seconds(), 1.0) * 2.0 * kPi);
        p.arc(0, 0, 0.75f, a, a + kPi * 1.5f);
     }},
    {"machine", [](const IconPen& p) {
        p.polyline({{-0.85f, 0.35f}, {-0.85f, -0.15f}, {-0.2f, -0.15f}, {0.05f, -0.6f}, {0.55f, -0.6f}, {0.85f, -0.1f},
                    {0.85f, 0.35f}},
                   true);
        p.circle(-0.45f, 0.6f, 0.22f);
        p.circle(0.5f, 0.6f, 0.22f);
     }},
    {"isolate", [](const IconPen& p) {
        // A part alone inside the corners of a frame.
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f}) {
                p.line(sx * 0.85f, sy * 0.85f, sx * 0.45f, sy * 0.85f);
                p.line(sx * 0.85f, sy * 0.85f, sx * 0.85f, sy * 0.45f);
            }
        p.polyline({{-0.3f, -0.3f}, {0.3f, -0.3f}, {0.3f, 0.3f}, {-0.3f, 0.3f}}, true);
     }},
    {"settings", [](const IconPen& p) {
        p.circle(0, 0, 0.3f);
        for (int i = 0; i < 8; ++i) {
            float a = static_cast<float>(i) * kPi / 4;
            p.line(std::cos(a) * 0.55f, std::sin(a) * 0.55f, std::cos(a) * 0.85f, std::sin(a) * 0.85f);
        }
        p.circle(0, 0, 0.6f);
     }},
    {"measure", [](const IconPen& p) {
        // A ruler laid across, with its ticks.
        p.polyline({{-0.9f, 0.45f}, {0.45f, -0.9f}, {0.9f, -0.45f}, {-0.45f, 0.9f}}, true);
        for (int i = 1; i <= 4; ++i) {
            const float f = static_cast<float>(i) * 0.27f, len = i % 2 ? 0.3f : 0.18f;
            p.line(-0.9f + f, 0.45f - f, -0.9f + f + len * 0.7f, 0.45f - f + len * 0.7f);
        }
     }},
    {"explode", [](const IconPen& p) {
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
     }},
    {"focus", [](const IconPen& p) {
        // Cross hairs on a target: fly to the part.
        p.circle(0, 0, 0.55f);
        p.dot(0, 0, 0.12f);
        p.line(0, -0.95f, 0, -0.7f);
        p.line(0, 0.7f, 0, 0.95f);
        p.line(-0.95f, 0, -0.7f, 0);
        p.line(0.7f, 0, 0.95f, 0);
     }},
    {"size", [](const IconPen& p) {
        // A box with its width and height marked.
        p.polyline({{-0.5f, -0.3f}, {0.5f, -0.3f}, {0.5f, 0.7f}, {-0.5f, 0.7f}}, true);
        p.line(-0.5f, -0.7f, 0.5f, -0.7f);
        p.line(-0.5f, -0.85f, -0.5f, -0.55f);
        p.line(0.5f, -0.85f, 0.5f, -0.55f);
        p.line(0.85f, -0.3f, 0.85f, 0.7f);
     }},
    {"textSize", [](const IconPen& p) {
        // A large and a small letter A: the size of the texts.
        p.polyline({{-0.9f, 0.7f}, {-0.325f, -0.75f}, {0.25f, 0.7f}});
        p.line(-0.7f, 0.2f, 0.05f, 0.2f);
        p.polyline({{0.35f, 0.7f}, {0.625f, 0.0f}, {0.9f, 0.7f}});
        p.line(0.47f, 0.4f, 0.78f, 0.4f);
     }},
    {"xray", [](const IconPen& p) {
        // A box seen through: its front, its back and the edges between them.
        p.polyline({{-0.85f, -0.45f}, {0.45f, -0.45f}, {0.45f, 0.85f}, {-0.85f, 0.85f}}, true);
        p.polyline({{-0.45f, -0.85f}, {0.85f, -0.85f}, {0.85f, 0.45f}, {-0.45f, 0.45f}}, true);
        p.line(-0.85f, -0.45f, -0.45f, -0.85f);
        p.line(0.45f, -0.45f, 0.85f, -0.85f);
        p.line(0.45f, 0.85f, 0.85f, 0.45f);
        p.line(-0.85f, 0.85f, -0.45f, 0.45f);
     }},
    {"section", [](const IconPen& p) {
        // A block with a cutting plane slanted through it, the part beyond it drawn.
        p.polyline({{-0.85f, -0.3f}, {0.1f, -0.3f}, {0.1f, 0.85f}, {-0.85f, 0.85f}}, true);
        p.polyline({{0.3f, -0.95f}, {0.95f, -0.6f}, {0.95f, 0.45f}, {0.3f, 0.1f}}, true);
        p.line(-0.85f, -0.3f, -0.4f, -0.7f);
        p.line(-0.4f, -0.7f, 0.3f, -0.7f);
     }},
    {"axis", [](const IconPen& p) {
        // Three axes from one corner, a turning arrow round them: to the next axis.
        p.line(-0.55f, 0.55f, 0.45f, 0.55f);
        p.line(-0.55f, 0.55f, -0.55f, -0.45f);
        p.line(-0.55f, 0.55f, -0.95f, 0.9f);
        p.arc(-0.55f, 0.55f, 0.95f, -kPi * 0.4f, -kPi * 0.1f);
        p.arrowHead(0.3f, 0.26f, kPi * 0.4f, 0.3f);
     }},
    {"flip", [](const IconPen& p) {
        // A plane seen edge on, an arrow to each side: keep the other side.
        p.line(0, -0.95f, 0, 0.95f);
        p.line(-0.2f, -0.35f, -0.85f, -0.35f);
        p.arrowHead(-0.85f, -0.35f, kPi, 0.3f);
        p.line(0.2f, 0.35f, 0.85f, 0.35f);
        p.arrowHead(0.85f, 0.35f, 0.0f, 0.3f);
     }},
    {"trash", [](const IconPen& p) {
        // A bin with its lid: remove.
        p.line(-0.75f, -0.6f, 0.75f, -0.6f);
        p.polyline({{-0.25f, -0.6f}, {-0.2f, -0.85f}, {0.2f, -0.85f}, {0.25f, -0.6f}});
        p.polyline({{-0.55f, -0.6f}, {-0.45f, 0.85f}, {0.45f, 0.85f}, {0.55f, -0.6f}});
        p.line(-0.15f, -0.3f, -0.12f, 0.55f);
        p.line(0.15f, -0.3f, 0.12f, 0.55f);
     }},
    {"tree", [](const IconPen& p) {
        // An assembly tree: a root and three indented rows below it.
        p.polyline({{-0.85f, -0.85f}, {-0.35f, -0.85f}, {-0.35f, -0.45f}, {-0.85f, -0.45f}}, true);
        p.line(-0.6f, -0.45f, -0.6f, 0.65f);
        for (float y : {-0.05f, 0.3f, 0.65f}) {
            p.line(-0.6f, y, -0.2f, y);
            p.line(0.05f, y, 0.85f, y);
        }
     }},
};

}  // namespace

void AppIcons::registerAll() {
    // Each icon's meaning is the catalogue's "icon.NAME": it names a control that shows only the icon.
    for (const IconRow& row : kIcons) engine::IconRegistry::add(row.name, row.strokes, std::string("icon.") + row.name);
}
