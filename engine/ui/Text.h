#pragma once

#include <cstdint>
#include <string>

#include "engine/ui/Graphic.h"
#include "engine/ui/Message.h"
#include "engine/ui/Theme.h"

namespace engine {

// A text label drawn in DejaVu Sans (found under /usr/share/fonts at run time) inside its
// element's rectangle. Sizes are canvas units; drawing never goes below the theme's minTextSize.
class Text : public Graphic {
public:
    enum class Alignment { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

    Text() {
        color = Theme::current().textPrimary;
        raycastTarget = false;  // labels let taps through to the control they name
    }

    std::string text;
    float fontSize = Theme::current().bodySize;
    bool bold = false;
    Alignment alignment = Alignment::UpperLeft;
    bool wrap = true;  // break lines at the rectangle's width
    // With wrap: at most this many lines (0: as many as the text needs); the last one shown ends
    // in an ellipsis when text is left over. A line that does not fit is always cut with one.
    int maxLines = 0;

    // Shows a catalogue text (scene files: "key"), kept in the current language: when the
    // language changes, refresh() writes it anew. Setting `text` directly afterwards (a part
    // name, a reply from the back end) takes the label over: it is then left as set.
    void show(Message message);
    void refresh();
    const Message& message() const { return message_; }
    void forgetMessage() { message_ = {}; }

    // The size drawn, in canvas units: never below Theme::minTextSize, times the text scale.
    float drawnSize() const;
    // The user's text size for every label (1: as designed; 1.6: 160%), set once at start.
    static void setTextScale(float scale);
    static float textScale();

    // The height (canvas units) its whole text took when last drawn: every line it wanted (up to
    // maxLines) at the drawn size; 0 before it is first drawn. Layouts that grow with their texts
    // read it (VerticalLayout); the painter writes it.
    float measuredHeight() const { return measuredHeight_; }
    void noteMeasuredHeight(float units) const { measuredHeight_ = units; }  // a note of the last drawing

    // Leading/trailing: in a right-to-left language the horizontal side flips.
    float horizontalFraction() const;  // 0 left, 0.5 centre, 1 right
    float verticalFraction() const;    // 0 top, 0.5 middle, 1 bottom

private:
    Message message_;
    std::string shown_;                // what show() or refresh() last wrote
    std::uint64_t generation_ = 0;     // the catalogue's generation it was written in
    mutable float measuredHeight_ = 0.0f;
};

}  // namespace engine
