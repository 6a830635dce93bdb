#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/Color.h"
#include "engine/ui/DrawnText.h"
#include "engine/ui/UiGlBackend.h"
#include "engine/ui/UiRect.h"

struct ImGuiContext;
struct ImFont;
struct ImDrawList;
struct ImDrawCmd;

namespace engine {

class GameObject;
class GlRenderer;
class Image;
class Text;
class Icon;
class Line;
class Toggle;
class Slider;
class InputField;
class ScrollRect;

// Draws the canvases of the running scene with Dear ImGui draw lists: rounded panels, pictures,
// text in DejaVu Sans, stroke icons, the switch and slider looks, the text caret, and 3D content
// placed under UI elements (drawn in place, with depth, through the renderer).
class UiPainter {
public:
    explicit UiPainter(GlRenderer& gl);
    ~UiPainter();
    UiPainter(const UiPainter&) = delete;
    UiPainter& operator=(const UiPainter&) = delete;

    bool init();
    void paint(glm::ivec2 size);
    // Vertices in the last frame's draw list: what was actually sent to be drawn.
    std::size_t lastVertexCount() const { return lastVertexCount_; }
    // Every text label the last frame drew, in drawing order.
    const std::vector<DrawnText>& drawnTexts() const { return drawnTexts_; }
    // A card with the full text of a cut label, drawn over everything near the point (screen
    // pixels, origin bottom left) in the next frames; an empty text takes it away.
    void setTooltip(const std::string& text, glm::vec2 at) {
        tooltip_ = text;
        tooltipAt_ = at;
    }

private:
    struct Preview {
        UiPainter* painter;
        const GameObject* root;
        glm::mat4 adjust;
        glm::vec4 clip;  // draw-list pixels: min x, min y, max x, max y
    };
    static void drawPreviewCallback(const ImDrawList* list, const ImDrawCmd* cmd);
    void drawPreview(const Preview& p);

    void visit(const GameObject& o, float alpha, bool dimmed, float shade);
    // How far an element's drawing may reach beyond its rectangle, in pixels.
    float drawnSlack(const GameObject& o, float scale) const;
    // True when the rectangle, grown by slack, lies wholly outside the current clip.
    bool outsideClip(const UiRect& r, float slack) const;
    void drawImage(const Image& image, const UiRect& r, float alpha, float shade, float scale, bool focused);
    void drawText(const Text& text, const UiRect& r, float alpha, float shade, float scale);
    void drawIcon(const Icon& icon, const UiRect& r, float alpha, float shade, float scale);
    void drawLine(const Line& line, const UiRect& r, float alpha, float scale);
    void drawSwitch(const Toggle& t, const UiRect& r, float alpha, float scale);
    void drawSlider(const Slider& s, const UiRect& r, float alpha, float scale);
    void drawCaret(const InputField& f, float alpha);
    // The keyboard focus's ring around the control's rectangle.
    void drawFocusRing(const GameObject& o, const UiRect& r, float scale);
    // A thin bar at a list's right edge while its content is taller than it: the sign that it scrolls.
    void drawScrollCue(const ScrollRect& list, const UiRect& r, float alpha, float scale);
    void drawTooltip();
    // The longest start of [s, e) that fits the width with an ellipsis after it, the ellipsis included.
    std::string ellipsized(const char* s, const char* e, ImFont* f, float px, float width) const;
    ImFont* font(float pixels, bool bold) const;
    // Lines of the text as ranges, broken at the width (no breaking when width <= 0).
    std::vector<std::pair<const char*, const char*>> lines(const std::string& s, ImFont* f, float px, float width) const;

    glm::vec2 toList(glm::vec2 p) const { return glm::vec2(p.x, static_cast<float>(size_.y) - p.y); }
    unsigned col(const Color& c, float alpha, float shade = 1.0f) const;

    GlRenderer& gl_;
    ImGuiContext* context_ = nullptr;
    UiGlBackend backend_;
    std::vector<std::pair<float, ImFont*>> regular_, bold_;
    std::deque<Preview> previews_;
    ImDrawList* list_ = nullptr;
    glm::ivec2 size_{0};
    std::size_t lastVertexCount_ = 0;
    std::vector<DrawnText> drawnTexts_;
    std::string tooltip_;
    glm::vec2 tooltipAt_{0.0f};
};

}  // namespace engine
