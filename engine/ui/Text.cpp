/*
 * Splits an alignment into one fraction per axis; the default branches stand for the left column
 * and the upper row.
 */
#include "engine/ui/Text.h"

namespace engine {

float Text::horizontalFraction() const {
    switch (alignment) {
        case Alignment::UpperCenter:
        case Alignment::MiddleCenter:
        case Alignment::LowerCenter: return 0.5f;
        case Alignment::UpperRight:
        case Alignment::MiddleRight:
        case Alignment::LowerRight: return 1.0f;
        default: return 0.0f;
    }
}

// Grows downward, against the upward y of the UI rectangles, so a caller must flip it when placing
// text in one.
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
