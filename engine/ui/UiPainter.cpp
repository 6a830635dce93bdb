/*
 * Turns the active UI tree into one Dear ImGui draw list per frame and hands it to the GL backend.
 * init() makes the context and bakes the fonts, and has to succeed before paint() runs. paint()
 * walks the root canvases with visit(), which passes opacity, the disabled look and the pressed
 * shade down the tree and calls the draw helpers in paint order. Layout rectangles have y up and
 * the draw list has y down, so the helpers convert corners with toList(). 3D content is queued as
 * a callback and rendered when the backend reaches that point.
 */
#include "engine/ui/UiPainter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <imgui.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Utf8.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/FontLocator.h"
#include "engine/ui/Icon.h"
#include "engine/ui/IconPen.h"
#include "engine/ui/IconRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Line.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiRaycaster.h"

namespace engine {
namespace {

ImVec2 iv(glm::vec2 v) { return ImVec2(v.x, v.y); }

// An inactive object ends the search for its whole subtree. Whether a renderer is enabled is not
// looked at: having the component is enough.
bool hasRenderers(const GameObject& o) {
    if (!o.activeSelf()) return false;
    if (o.getComponent<MeshRenderer>()) return true;
    for (const auto& c : o.children())
        if (hasRenderers(*c)) return true;
    return false;
}

// Latin-1 and Latin Extended-A (the œ of French, names from across Europe), the narrow no-break
// space French puts before "%" and ":", plus the punctuation the app's texts use (dashes, quotes, bullet, ellipsis, angle quotes
// for the breadcrumb, euro, minus), arrows, and the symbols and dingbats people put in names
// (hearts, recycling, check marks).
const ImWchar kGlyphs[] = {0x0020, 0x017F, 0x2010, 0x2027, 0x202F, 0x202F, 0x2039, 0x203A, 0x20AC, 0x20AC, 0x2122, 0x2122,
                           0x2190, 0x21FF, 0x2212, 0x2212, 0x2600, 0x27BF, 0};

}  // namespace

UiPainter::UiPainter(GlRenderer& gl) : gl_(gl) {}

// The context is null when init() never ran. The font atlas belongs to the context, so the ImFont
// pointers in regular_ and bold_ end here too.
UiPainter::~UiPainter() {
    if (context_) ImGui::DestroyContext(context_);
}

// Needs a current GL context. Only a backend failure returns false; missing font files lead to a
// fallback. After a failure the context stays until the destructor frees it.
bool UiPainter::init() {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    // CreateContext does not replace a context that is already current, so ours is selected
    // explicitly before its IO is touched.
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files to the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The packaged library has 16-bit indices: with vertex offsets a frame may still hold more
    // than 65,536 vertices (the draw list starts a new command where the indices would wrap).
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    if (!backend_.init()) return false;

    auto regular = FontLocator::regular();
    auto bold = FontLocator::bold();
    auto symbols = FontLocator::symbols();
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    cfg.OversampleV = 1;
    // What DejaVu lacks of those ranges comes from the symbol font, merged into each size.
    ImFontConfig merge;
    // Merge mode adds glyphs to the font added just before, so each symbol load must directly
    // follow its main font. Glyphs the main font already has are kept.
    merge.MergeMode = true;
    merge.OversampleH = 1;
    merge.OversampleV = 1;
    // Returns the main font, which also carries the merged symbols. ImGui keeps the pointer to the
    // glyph ranges until the atlas is built, so they have to be a lasting array and not a local
    // one.
    auto add = [&](const std::filesystem::path& file, float px) {
        ImFont* f = io.Fonts->AddFontFromFileTTF(file.c_str(), px, &cfg, kGlyphs);
        if (f && !symbols.empty()) io.Fonts->AddFontFromFileTTF(symbols.c_str(), px, &merge, kGlyphs);
        return f;
    };
    // A few baked sizes; text is drawn from the nearest larger one, scaled down.
    if (!regular.empty()) {
        if (symbols.empty()) Log::line("[UI] No symbol font was found (install fonts-symbola); symbols DejaVu Sans lacks show as '?'.");
        // Sizes go in ascending order because font() takes the first one that is large enough.
        // Each size adds its glyphs to the atlas again, so a further size costs texture memory.
        for (float px : {24.0f, 48.0f, 96.0f}) regular_.emplace_back(px, add(regular, px));
        for (float px : {48.0f, 96.0f}) bold_.emplace_back(px, add(bold.empty() ? regular : bold, px));
    } else {
        Log::line("[UI] DejaVu Sans was not found under /usr/share/fonts (install fonts-dejavu-core); using a built-in font.");
        // The built-in font fills both sets, as font() falls back on the last entry and needs each
        // set to have one.
        ImFont* f = io.Fonts->AddFontDefault();
        regular_.emplace_back(13.0f, f);
        bold_.emplace_back(13.0f, f);
    }
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // This call builds the atlas, so every font must have been added by now.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    Log::line("[UI] Font atlas " + std::to_string(w) + "x" + std::to_string(h) + " (" + regular.string() + ")");
    unsigned atlas = backend_.uploadAtlas(pixels, w, h);
    // A texture ID here is simply the GL texture name widened to ImGui's type; drawImage() passes
    // its pictures the same way.
    io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(atlas)));
    // The pixels are on the GPU now, so the copy in memory can go. Glyph metrics stay, and text
    // measuring still works.
    io.Fonts->ClearTexData();
    return true;
}

// Picks the first baked size that reaches 95% of the wanted one, so a font is enlarged only
// slightly: 50 px uses the 48 px font (48 >= 47.5), 51 px goes on to 96. Beyond about 101 px the
// largest one is scaled up.
ImFont* UiPainter::font(float px, bool bold) const {
    const auto& set = bold ? bold_ : regular_;
    for (const auto& [size, f] : set)
        if (size >= px * 0.95f) return f;
    return set.back().second;
}

unsigned UiPainter::col(const Color& c, float alpha, float shade) const {
    auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return IM_COL32(ch(c.r * shade), ch(c.g * shade), ch(c.b * shade), ch(c.a * alpha));
}

// Builds and submits one frame. The tooltip is added after the canvases so that it lies on top of
// them.
void UiPainter::paint(glm::ivec2 size) {
    ImGui::SetCurrentContext(context_);
    size_ = size;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(size.x), static_cast<float>(size.y));
    // ImGui wants a time step above zero, which a paused or first frame may not give.
    io.DeltaTime = std::max(Time::deltaTime(), 1e-4f);
    ImGui::NewFrame();
    // No ImGui windows are opened: the whole UI goes into this one full-screen list, in the order
    // of the calls.
    list_ = ImGui::GetBackgroundDrawList();
    // The previous frame's callbacks pointed into previews_, so it is emptied only here, once that
    // frame has been rendered.
    previews_.clear();
    drawnTexts_.clear();
    for (auto* canvas : UiRaycaster::rootCanvases()) visit(canvas->gameObject(), 1.0f, false, 1.0f);
    drawTooltip();
    ImGui::Render();
    // Counts the vertices of the 2D list only; meshes drawn by preview callbacks are not in it.
    lastVertexCount_ = static_cast<std::size_t>(list_->VtxBuffer.Size);
    // Preview callbacks run inside this call, so previews_ and size_ must still hold this frame's
    // values.
    backend_.render(*ImGui::GetDrawData(), size);
    list_ = nullptr;
}

// Draws an object before its children and siblings in order, so later ones cover earlier ones.
// Alpha, dimmed and shade are passed by value: a change made here reaches this subtree and not the
// siblings.
void UiPainter::visit(const GameObject& o, float alpha, bool dimmed, float shade) {
    if (!o.activeSelf() || Canvas::displayOff(o)) return;
    // Groups multiply, also across levels: a group at 0.5 inside another at 0.5 shows its content
    // at 0.25.
    for (auto* g : o.getComponents<CanvasGroup>())
        if (g->enabled()) alpha *= g->alpha;
    if (alpha <= 0.0f) return;  // a hidden group: nothing below is drawn

    const RectTransform* rect = o.getComponent<RectTransform>();
    // An object without a rectangle is either 3D content below a UI element, drawn whole as one
    // preview, or a plain holder whose children are visited at the end.
    if (!rect) {
        const RectTransform* anchor = RectTransform::above(o);
        if (anchor && hasRenderers(o)) {
            // 3D content in the element's canvas space, drawn at this point of the UI order.
            ImVec2 cmin = list_->GetClipRectMin(), cmax = list_->GetClipRectMax();
            // The clip is stored now because the callback runs after the list is complete, when
            // the current clip is gone. The callback receives the address of this entry, so
            // entries must stay where they are until rendering is done, even as more are added.
            previews_.push_back(Preview{this, &o, anchor->contentToScreen(), glm::vec4(cmin.x, cmin.y, cmax.x, cmax.y)});
            list_->AddCallback(&UiPainter::drawPreviewCallback, &previews_.back());
            return;
        }
    }

    const Selectable* sel = o.getComponent<Selectable>();
    // The dimmed flag makes the fade apply once: a disabled control inside another disabled
    // control is not faded a second time.
    if (sel && !dimmed && !sel->isInteractable()) {
        alpha *= sel->disabledAlpha;
        dimmed = true;
    }
    // A pressed control darkens as a whole, its label included.
    if (sel && sel->isPressed()) shade *= sel->pressedShade;
    if (rect) {
        UiRect r = rect->screenRect();
        float scale = rect->scaleFactor();
        const auto* field = o.getComponent<InputField>();
        const auto* mask = o.getComponent<RectMask>();
        bool clip = mask && mask->enabled();
        // What lies wholly outside the clip is left out of the draw list: a long scrolled list
        // would otherwise fill it with vertices nobody sees. A masked element outside it takes
        // its whole subtree along, since nothing below it can show.
        const bool outside = outsideClip(r, drawnSlack(o, scale));
        if (outside && clip) return;
        // Components draw in the order they sit on the object, so an image placed before a text
        // lies behind it.
        for (const auto& c : o.components()) {
            // Without a mask an element outside the clip skips its own drawing only; its children
            // are still visited, since they may lie elsewhere.
            if (outside || !c->enabled()) continue;
            if (auto* img = dynamic_cast<const Image*>(c.get())) drawImage(*img, r, alpha, shade, scale, field && field->isFocused());
            else if (auto* txt = dynamic_cast<const Text*>(c.get())) drawText(*txt, r, alpha, shade, scale);
            else if (auto* icon = dynamic_cast<const Icon*>(c.get())) drawIcon(*icon, r, alpha, shade, scale);
            else if (auto* line = dynamic_cast<const Line*>(c.get()))
                drawLine(*line, r, alpha, scale);
            else if (auto* t = dynamic_cast<const Toggle*>(c.get()); t && t->drawSwitch) drawSwitch(*t, r, alpha, scale);
            else if (auto* s = dynamic_cast<const Slider*>(c.get())) drawSlider(*s, r, alpha, scale);
        }
        // The new clip is intersected with the current one, so nested masks can only narrow the
        // view. The early return for masked elements comes before this push, which keeps push and
        // pop paired.
        if (clip) {
            glm::vec2 a = toList(glm::vec2(r.min.x, r.max.y)), b = toList(glm::vec2(r.max.x, r.min.y));
            list_->PushClipRect(iv(a), iv(b), true);
        }
        for (const auto& child : o.children()) visit(*child, alpha, dimmed, shade);
        // The cue is drawn after the children to lie over the content, and before the pop so that
        // it stays inside the mask. Caret and focus ring come after the pop: the ring lies outside
        // the rectangle and the element's own mask would cut it off.
        if (const auto* list = o.getComponent<ScrollRect>(); list && list->enabled() && !outside) drawScrollCue(*list, r, alpha, scale);
        if (clip) list_->PopClipRect();
        if (field && field->isFocused() && !outside) drawCaret(*field, alpha);
        if (sel && !outside && FocusNavigator::ringShown() && EventSystem::selectedObject() == &o) drawFocusRing(o, r, scale);
        return;
    }
    for (const auto& child : o.children()) visit(*child, alpha, dimmed, shade);
}

// Takes the largest reach of the object's texts and icons, in pixels: an icon of size 40 at scale
// 2 gives 80. Too much slack costs a few vertices, too little makes visible ink vanish at the edge
// of a list.
float UiPainter::drawnSlack(const GameObject& o, float scale) const {
    // Text reaches a little past its box (accents, descenders); an icon is drawn at its size
    // around the box's centre, whatever the box.
    float slack = 0.0f;
    for (const auto& c : o.components()) {
        if (auto* txt = dynamic_cast<const Text*>(c.get())) slack = std::max(slack, txt->drawnSize() * scale);
        else if (auto* icon = dynamic_cast<const Icon*>(c.get())) slack = std::max(slack, icon->size * scale);
    }
    return slack;
}

// The slack grows the box on all four sides. A box that just touches the clip edge still counts as
// inside.
bool UiPainter::outsideClip(const UiRect& r, float slack) const {
    const ImVec2 cmin = list_->GetClipRectMin(), cmax = list_->GetClipRectMax();
    const glm::vec2 a = toList(glm::vec2(r.min.x, r.max.y)) - glm::vec2(slack), b = toList(glm::vec2(r.max.x, r.min.y)) + glm::vec2(slack);
    return b.x < cmin.x || a.x > cmax.x || b.y < cmin.y || a.y > cmax.y;
}

// The sprite wins over the material's texture, and a plain fill is drawn only when there is
// neither. The border is drawn in each of these cases.
void UiPainter::drawImage(const Image& image, const UiRect& r, float alpha, float shade, float scale, bool focused) {
    glm::vec2 a = toList(glm::vec2(r.min.x, r.max.y)), b = toList(glm::vec2(r.max.x, r.min.y));
    // Half the shorter side is the largest radius that fits: a 100 x 40 box with radius 30 is
    // drawn with 20.
    float rounding = std::min(image.cornerRadius * scale, std::min(b.x - a.x, b.y - a.y) * 0.5f);
    Color c = image.drawColor();
    auto picture = image.sprite ? image.sprite : (image.material ? image.material->mainTexture : nullptr);
    if (picture) {
        glm::vec2 pa = a, pb = b;
        if (image.preserveAspect && picture->height() > 0) {
            float aspect = static_cast<float>(picture->width()) / static_cast<float>(picture->height());
            glm::vec2 size = pb - pa;
            // Fits the picture inside the box and centres it. A square picture in a 200 x 100 box:
            // 2 > 1, so the height decides and it becomes 100 x 100 with 50 free on either side.
            glm::vec2 fit = size.x / size.y > aspect ? glm::vec2(size.y * aspect, size.y) : glm::vec2(size.x, size.x / aspect);
            pa = (a + b) * 0.5f - fit * 0.5f;
            pb = pa + fit;
        }
        auto id = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(gl_.textureId(picture)));
        list_->AddImageRounded(id, iv(pa), iv(pb), ImVec2(0, 0), ImVec2(1, 1), col(c, alpha, shade), rounding);
    } else if (image.fill) {
        list_->AddRectFilled(iv(a), iv(b), col(c, alpha, shade), rounding);
    }
    if (image.borderWidth > 0.0f) {
        float w = image.borderWidth * scale * (focused ? 1.5f : 1.0f);
        Color bc = focused ? Theme::current().primary : image.borderColor;
        // A stroke is centred on its path, so moving the path in by half the width keeps the
        // border inside the box. The radius shrinks by the same amount to stay parallel to the
        // outer edge.
        glm::vec2 inset(w * 0.5f);
        list_->AddRect(iv(a + inset), iv(b - inset), col(bc, alpha, shade), std::max(rounding - w * 0.5f, 0.0f), 0, w);
    }
}

// Splits at newlines, then wraps each part to the width; a width of 0 or less turns wrapping off.
// The pairs point into the given string, which must outlive them unchanged.
std::vector<std::pair<const char*, const char*>> UiPainter::lines(const std::string& s, ImFont* f, float px, float width) const {
    std::vector<std::pair<const char*, const char*>> out;
    const char* p = s.data();
    const char* end = s.data() + s.size();
    float scale = px / f->FontSize;
    // The comparison includes the end so that an empty string gives one empty line and a trailing
    // newline gives an empty last line.
    while (p <= end) {
        const char* nl = std::find(p, end, '\n');
        const char* q = p;
        do {
            const char* brk = width > 0 ? f->CalcWordWrapPositionA(scale, q, nl, width) : nl;
            if (brk == q && q < nl) {  // a word wider than the box: break it after its first character
                brk = q + 1;
                while (brk < nl && Utf8::isContinuation(static_cast<unsigned char>(*brk))) ++brk;
            }
            out.emplace_back(q, brk);
            q = brk;
            while (q < nl && *q == ' ') ++q;
        } while (q < nl);
        if (nl == end) break;
        p = nl + 1;
    }
    return out;
}

// Lines are first chosen and cut, then placed, because vertical alignment needs the final line
// count. An empty text leaves no record in drawnTexts_.
void UiPainter::drawText(const Text& text, const UiRect& r, float alpha, float shade, float scale) {
    if (text.text.empty()) return;
    float px = text.drawnSize() * scale;
    ImFont* f = font(px, text.bold);
    glm::vec2 a = toList(glm::vec2(r.min.x, r.max.y)), b = toList(glm::vec2(r.max.x, r.min.y));
    float width = b.x - a.x;
    // The label of a field being edited shows its whole text: the caret is placed along it.
    bool editing = false;
    if (const GameObject* p = text.gameObject().parent())
        if (const auto* field = p->getComponent<InputField>(); field && field->isFocused() && field->textLabel() == &text)
            editing = true;
    auto ls = lines(text.text, f, px, text.wrap ? width : 0.0f);
    std::size_t keep = text.wrap && text.maxLines > 0 ? std::min(ls.size(), static_cast<std::size_t>(text.maxLines)) : ls.size();
    // A wrapped text never runs out of its box onto what lies below (a longer language, a bigger
    // text size): the last line that fits ends in an ellipsis, the tooltip shows the rest.
    const float lineHeight = px * 1.2f;
    // Noted in canvas units and before the box limits the lines, so it tells the height the text
    // wants, not the height it got.
    text.noteMeasuredHeight(lineHeight * static_cast<float>(std::max<std::size_t>(keep, 1)) / scale);
    if (text.wrap && !editing) {
        const float height = b.y - a.y;
        // A quarter of a line may be missing before a line is dropped: at 20 px a line takes 24,
        // so a box 67 high gives (67 + 6) / 24 and still shows 3 lines. At least one line is kept.
        const auto room = static_cast<std::size_t>(std::max(1.0f, std::floor((height + 0.25f * lineHeight) / lineHeight)));
        keep = std::min(keep, room);
    }
    DrawnText drawn;
    drawn.text = &text;
    drawn.box = r;
    for (std::size_t i = 0; i < keep; ++i) {
        const bool leftOver = i + 1 == keep && keep < ls.size();  // more lines than it may show
        const char* s = ls[i].first;
        // The last visible line is given all the remaining text, so the ellipsis comes where the
        // width runs out and not at the old wrap point.
        const char* e = leftOver ? ls.back().second : ls[i].second;
        std::string line(s, e);
        float w = f->CalcTextSizeA(px, FLT_MAX, 0.0f, line.c_str()).x;
        // Half a pixel of tolerance keeps rounding in the measured width from cutting a text that
        // fits.
        if (!editing && (leftOver || w > width + 0.5f)) {
            line = ellipsized(s, e, f, px, width);
            w = f->CalcTextSizeA(px, FLT_MAX, 0.0f, line.c_str()).x;
            drawn.cut = true;
        }
        drawn.lines.push_back(std::move(line));
        drawn.widths.push_back(w);
    }
    float total = lineHeight * static_cast<float>(drawn.lines.size());
    // A fraction of 0 puts the block at the top of the box, 1 at the bottom. The last term centres
    // the glyphs in their line: 20 px in a line of 24 starts 2 px lower.
    float y = a.y + (b.y - a.y - total) * text.verticalFraction() + (lineHeight - px) * 0.5f;
    unsigned c = col(text.color, alpha, shade);
    ImVec4 clip(a.x - px, a.y - px, b.x + px, b.y + px);  // a little slack: accents and descenders
    glm::vec2 inkMin(FLT_MAX), inkMax(-FLT_MAX);  // draw-list pixels, y down
    for (std::size_t i = 0; i < drawn.lines.size(); ++i) {
        const std::string& line = drawn.lines[i];
        float x = a.x + (width - drawn.widths[i]) * text.horizontalFraction();
        list_->AddText(f, px, ImVec2(std::round(x), std::round(y)), c, line.data(), line.data() + line.size(), 0.0f, &clip);
        inkMin = glm::min(inkMin, glm::vec2(x, y));
        inkMax = glm::max(inkMax, glm::vec2(x + drawn.widths[i], y + px));
        y += lineHeight;
    }
    // Back to y up: the lowest ink has the largest y in the list, so inkMax.y belongs to the
    // rectangle's min corner.
    if (!drawn.lines.empty()) drawn.ink = UiRect{toList(glm::vec2(inkMin.x, inkMax.y)), toList(glm::vec2(inkMax.x, inkMin.y))};
    drawnTexts_.push_back(std::move(drawn));
}

// Keeps as many whole characters as leave room for the ellipsis: with a width of 100, an ellipsis
// of 10 and characters of 20, four fit. When not even one does, the ellipsis stands alone.
std::string UiPainter::ellipsized(const char* s, const char* e, ImFont* f, float px, float width) const {
    static const char* const kEllipsis = "\xE2\x80\xA6";
    const float room = width - f->CalcTextSizeA(px, FLT_MAX, 0.0f, kEllipsis).x;
    // Glyph advances add up (the atlas has no kerning), so the start is measured in one pass.
    const char* fits = s;
    float w = 0.0f;
    for (const char* q = s; q < e;) {
        const char* next = q + 1;
        while (next < e && Utf8::isContinuation(static_cast<unsigned char>(*next))) ++next;
        w += f->CalcTextSizeA(px, FLT_MAX, 0.0f, q, next).x;
        if (w > room) break;
        fits = q = next;
    }
    std::string out(s, fits);
    // The rest of a cut text may span several lines, but the result is drawn as one.
    std::replace(out.begin(), out.end(), '\n', ' ');
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out + kEllipsis;
}

void UiPainter::drawScrollCue(const ScrollRect& list, const UiRect& r, float alpha, float scale) {
    const RectTransform* content = list.contentRect();
    if (!list.vertical || !content) return;
    const float viewH = r.size().y, contentH = content->screenRect().size().y;
    if (contentH <= viewH + 1.0f || viewH <= 0.0f) return;
    const float w = 8.0f * scale, margin = 6.0f * scale;
    // The thumb is to the track as the view is to the content: a view of 400 over content of 1600
    // gives 100. The minimum keeps it visible on very long lists.
    const float thumb = std::max(Theme::current().controlHeight * 0.5f * scale, viewH * viewH / contentH);
    // Position 1 is the top of the list and 0 the bottom. With those numbers and a margin of 6 the
    // thumb travels 288, so at 0 it ends 6 above the lower edge.
    const float top = (r.max.y - margin) - (1.0f - list.verticalNormalizedPosition()) * (viewH - 2.0f * margin - thumb);
    glm::vec2 a = toList(glm::vec2(r.max.x - margin - w, top)), b = toList(glm::vec2(r.max.x - margin, top - thumb));
    list_->AddRectFilled(iv(a), iv(b), col(Theme::current().textSecondary, alpha * 0.6f), w * 0.5f);
}

void UiPainter::drawTooltip() {
    if (tooltip_.empty() || regular_.empty()) return;
    // Sized like a caption on the screen's canvas, kept on the screen, above the finger.
    float scale = 1.0f;
    if (auto canvases = UiRaycaster::rootCanvases(); !canvases.empty()) scale = canvases.front()->scaleFactor();
    const float px = Theme::current().captionSize * scale, pad = 24.0f * scale;
    ImFont* f = font(px, false);
    const float maxWidth = std::min(static_cast<float>(size_.x) - 2.0f * pad, 900.0f * scale);
    auto ls = lines(tooltip_, f, px, maxWidth - 2.0f * pad);
    float w = 0.0f;
    for (const auto& [s, e] : ls) w = std::max(w, f->CalcTextSizeA(px, FLT_MAX, 0.0f, s, e).x);
    const glm::vec2 box(w + 2.0f * pad, px * 1.2f * static_cast<float>(ls.size()) + 2.0f * pad);
    glm::vec2 at = toList(tooltipAt_) - glm::vec2(box.x * 0.5f, box.y + Theme::current().controlHeight * 0.5f * scale);
    if (at.y < pad) at.y = toList(tooltipAt_).y + Theme::current().controlHeight * 0.5f * scale;  // no room above: below
    // The inner max keeps the upper bound from falling below the lower one when the box is larger
    // than the screen; its top left corner then stays visible.
    at = glm::clamp(at, glm::vec2(pad), glm::max(glm::vec2(pad), glm::vec2(size_) - box - glm::vec2(pad)));
    list_->AddRectFilled(iv(at), iv(at + box), col(Theme::current().textPrimary, 0.92f), Theme::current().cornerRadius * scale * 0.5f);
    float y = at.y + pad;
    for (const auto& [s, e] : ls) {
        list_->AddText(f, px, ImVec2(std::round(at.x + pad), std::round(y)), col(Theme::current().surface, 1.0f), s, e);
        y += px * 1.2f;
    }
}

// Repeats drawText()'s font, size and alignment for a single line, so a change to the placement
// there has to be made here as well.
void UiPainter::drawCaret(const InputField& field, float alpha) {
    if (std::fmod(Time::time(), 1.0) > 0.55) return;  // blinks
    const Text* label = field.textLabel();
    if (!label) return;
    auto* rect = label->gameObject().getComponent<RectTransform>();
    if (!rect) return;
    UiRect r = rect->screenRect();
    float scale = rect->scaleFactor();
    float px = label->drawnSize() * scale;
    ImFont* f = font(px, label->bold);
    std::string shown = field.shownText();
    std::string before = field.text().substr(0, field.caretPosition());
    // The label shows one star per character, while the caret position cuts the text by bytes: an
    // "é" before the caret takes two bytes but one star.
    if (field.contentType() == InputField::ContentType::Password) {
        before.assign(Utf8::count(before), '*');
    }
    glm::vec2 a = toList(glm::vec2(r.min.x, r.max.y)), b = toList(glm::vec2(r.max.x, r.min.y));
    float full = f->CalcTextSizeA(px, FLT_MAX, 0.0f, shown.c_str()).x;
    // The first part is where the aligned text starts, the second the width of what stands before
    // the caret.
    float x = a.x + (b.x - a.x - full) * label->horizontalFraction() + f->CalcTextSizeA(px, FLT_MAX, 0.0f, before.c_str()).x;
    float lineHeight = px * 1.2f;
    float top = a.y + (b.y - a.y - lineHeight) * label->verticalFraction();
    list_->AddLine(ImVec2(x + 1, top + px * 0.05f), ImVec2(x + 1, top + lineHeight - px * 0.05f), col(Theme::current().textPrimary, alpha),
                   std::max(2.0f, 3.0f * scale));
}

void UiPainter::drawFocusRing(const GameObject& o, const UiRect& r, float scale) {
    const Theme& theme = Theme::current();
    const float width = std::max(theme.focusRingWidth * scale, 2.0f);
    const float gap = std::max(theme.focusRingGap * scale, 1.0f);
    glm::vec2 a = toList(glm::vec2(r.min.x, r.max.y)), b = toList(glm::vec2(r.max.x, r.min.y));
    float rounding = theme.cornerRadius * scale;
    if (const auto* image = o.getComponent<Image>()) rounding = image->cornerRadius * scale;
    rounding = std::min(rounding, std::min(b.x - a.x, b.y - a.y) * 0.5f);
    // The halo keeps the ring apart from the control and from dark surroundings; the ring is drawn
    // whole, never faded with a disabled look.
    const glm::vec2 halo(gap * 0.5f), ring(gap + width * 0.5f);
    list_->AddRect(iv(a - halo), iv(b + halo), col(theme.surface, 1.0f), rounding + gap * 0.5f, 0, gap);
    list_->AddRect(iv(a - ring), iv(b + ring), col(theme.focusRing, 1.0f), rounding + gap + width * 0.5f, 0, width);
}

void UiPainter::drawIcon(const Icon& icon, const UiRect& r, float alpha, float shade, float scale) {
    glm::vec2 c = toList(r.center());
    IconRegistry::draw(icon.icon, IconPen(*list_, c, icon.size * scale, col(icon.color, alpha, shade), std::max(1.5f, icon.stroke * scale),
                                          Time::time()));
}

// The line is a diagonal of its rectangle: bottom left to top right when rising, else top left to
// bottom right. The wider outline goes first so that it shows only along the edges.
void UiPainter::drawLine(const Line& line, const UiRect& r, float alpha, float scale) {
    const glm::vec2 a = toList(line.rising ? r.min : glm::vec2(r.min.x, r.max.y));
    const glm::vec2 b = toList(line.rising ? r.max : glm::vec2(r.max.x, r.min.y));
    const float width = std::max(1.5f, line.width * scale);
    if (line.outlineWidth > 0.0f)
        list_->AddLine(iv(a), iv(b), col(line.outlineColor, alpha), width + 2.0f * line.outlineWidth * scale);
    list_->AddLine(iv(a), iv(b), col(line.color, alpha), width);
}

void UiPainter::drawSwitch(const Toggle& t, const UiRect& r, float alpha, float scale) {
    // A pill at the element's centre: 64 x 112 canvas units at most, the knob inside it.
    float h = std::min(r.size().y, 64.0f * scale);
    // The ratio shapes the pill: a height of 64 gives a width of 112, and a knob of radius 27
    // whose centre lies 32 from the end.
    float w = std::min(r.size().x, h * 1.75f);
    glm::vec2 c = toList(r.center());
    glm::vec2 a = c - glm::vec2(w, h) * 0.5f, b = c + glm::vec2(w, h) * 0.5f;
    float shade = t.isPressed() ? t.pressedShade : 1.0f;
    list_->AddRectFilled(iv(a), iv(b), col(t.isOn() ? Theme::current().primary : Theme::current().toggleOff, alpha, shade), h * 0.5f);
    float knob = h * 0.5f - 5.0f * scale;
    float kx = t.isOn() ? b.x - h * 0.5f : a.x + h * 0.5f;
    list_->AddCircleFilled(ImVec2(kx, c.y), knob, col(Theme::current().surface, alpha), 32);
}

void UiPainter::drawSlider(const Slider& s, const UiRect& r, float alpha, float scale) {
    glm::vec2 a = toList(glm::vec2(r.min.x, r.max.y)), b = toList(glm::vec2(r.max.x, r.min.y));
    float cy = (a.y + b.y) * 0.5f;
    float knob = s.showHandle ? std::min(28.0f * scale, (b.y - a.y) * 0.5f) : 0.0f;
    float th = s.showHandle ? 12.0f * scale : std::min(b.y - a.y, 24.0f * scale);
    // The track is shortened by the knob's radius at both ends, so the knob never leaves the box.
    // In a box 300 wide with a knob of 28 it runs from 28 to 272, and a value of 0.25 lands at 89.
    float x0 = a.x + knob, x1 = b.x - knob;
    float x = x0 + (x1 - x0) * s.normalizedValue();
    list_->AddRectFilled(ImVec2(x0, cy - th * 0.5f), ImVec2(x1, cy + th * 0.5f), col(Theme::current().divider, alpha), th * 0.5f);
    if (x > x0) list_->AddRectFilled(ImVec2(x0, cy - th * 0.5f), ImVec2(x, cy + th * 0.5f), col(Theme::current().primary, alpha), th * 0.5f);
    if (s.showHandle) {
        float shade = s.isPressed() ? s.pressedShade : 1.0f;
        list_->AddCircleFilled(ImVec2(x, cy), knob, col(Theme::current().surface, alpha, shade), 32);
        // Drawn inward by half its stroke, so the outline ends at the knob's edge.
        list_->AddCircle(ImVec2(x, cy), knob - 1.5f * scale, col(Theme::current().primary, alpha, shade), 32, 3.0f * scale);
    }
}

// ImGui takes a plain function pointer, so this static function finds its painter through the
// stored entry.
void UiPainter::drawPreviewCallback(const ImDrawList*, const ImDrawCmd* cmd) {
    const auto* p = static_cast<const Preview*>(cmd->UserCallbackData);
    p->painter->drawPreview(*p);
}

void UiPainter::drawPreview(const Preview& p) {
    // glClear obeys the scissor box, so the test is switched off to clear the depth of the whole
    // surface.
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);  // the preview's depth is its own, over whatever the UI drew
    // Clipped like the UI around it (a preview in a scrolled list).
    glEnable(GL_SCISSOR_TEST);
    // GL counts the scissor box from the bottom: a clip from y 100 to 300 on a surface 800 high
    // starts at 500 and is 200 high. Negative sizes are a GL error, hence the max.
    glScissor(static_cast<GLint>(p.clip.x), static_cast<GLint>(static_cast<float>(size_.y) - p.clip.w),
              static_cast<GLsizei>(std::max(p.clip.z - p.clip.x, 0.0f)), static_cast<GLsizei>(std::max(p.clip.w - p.clip.y, 0.0f)));
    // The projection looks along negative z; flipping z makes smaller values in the canvas space
    // the nearer ones.
    glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1));
    // One unit is one pixel with the origin at the bottom left, which matches the screen space
    // p.adjust maps into. The wide depth range keeps scaled-up models from being cut.
    glm::mat4 proj = glm::ortho(0.0f, static_cast<float>(size_.x), 0.0f, static_cast<float>(size_.y), -1.0e5f, 1.0e5f);
    gl_.drawSubtree(*p.root, p.adjust, view, proj, GlRenderer::Lighting::fromScene());
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace engine
