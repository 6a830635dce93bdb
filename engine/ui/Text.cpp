/*
 * Keeps a label's string in step with the message catalogue and turns its size and alignment into
 * numbers for drawing. show() stores the formatted string together with the catalogue's
 * generation, and refresh() compares both to decide whether to format again, let the message go or
 * do nothing. The text scale is one value shared by all labels.
 */
#include "engine/ui/Text.h"

#include <algorithm>

#include "engine/ui/Messages.h"

namespace engine {

namespace {
float gTextScale = 1.0f;
}  // namespace

// Zero, negative and NaN scales fall back to 1.
void Text::setTextScale(float scale) { gTextScale = scale > 0.0f ? scale : 1.0f; }
float Text::textScale() { return gTextScale; }
// The minimum applies before the scale: size 10, minimum 12 and scale 1.5 give 18.
float Text::drawnSize() const { return std::max(fontSize, Theme::current().minTextSize) * gTextScale; }

void Text::show(Message message) {
    message_ = std::move(message);
    generation_ = Messages::shared().generation();
    text = message_.empty() ? std::string() : Messages::shared().format(message_);
    shown_ = text;
}

void Text::refresh() {
    if (message_.empty() || generation_ == Messages::shared().generation()) return;
    if (text != shown_) {
        message_ = {};  // code set the label since: it is no catalogue text any more
        return;
    }
    show(std::move(message_));
}

float Text::horizontalFraction() const {
    // "Left" in a scene file is the leading side, "Right" the trailing one.
    float leading = 0.0f;
    switch (alignment) {
        case Alignment::UpperCenter:
        case Alignment::MiddleCenter:
        case Alignment::LowerCenter: return 0.5f;
        case Alignment::UpperRight:
        case Alignment::MiddleRight:
        case Alignment::LowerRight: leading = 1.0f; break;
        default: break;
    }
    return Messages::shared().rightToLeft() ? 1.0f - leading : leading;
}

float Text::verticalFraction() const {
    switch (alignment) {
        case Alignment::MiddleLeft:
        case Alignment::MiddleCenter:
        case Alignment::MiddleRight: return 0.5f;
        case Alignment::LowerLeft:
        case Alignment::LowerCenter:
        case Alignment::LowerRight: return 1.0f;
        default: return 0.0f;
    }
}

}  // namespace engine
