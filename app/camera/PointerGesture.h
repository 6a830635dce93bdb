#pragma once

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>

// What the pointer (mouse or fingers) is doing, as one gesture from the first press to the last
// release: where and when it began, whether it began on a control, whether a second finger or
// button joined, how far it moved. A press and release within kTapSeconds that moved less than
// the tap slop, with one pointer and not on a control, is a tap; it is reported in the frame the
// pointer came up. The viewer selects only on taps and the orbit camera leaves gestures that
// began on a control alone, so turning the model never changes the selection.
//
// One state for the program, brought up to date at most once a frame by whoever asks first.
class PointerGesture {
public:
    struct Tap {
        glm::vec2 position{0.0f};  // screen pixels, origin bottom left
        bool second = false;       // the second tap of a double tap
    };

    // Updates the state from this frame's input; further calls in the same frame do nothing.
    static void track();
    // A gesture is under way (a button or finger is down).
    static bool active();
    // The gesture under way began over a control or panel.
    static bool startedOnUI();
    // The tap that ended in this frame, if any.
    static std::optional<Tap> tap();
    // The tap slop in pixels: kSlopPoints scaled by the screen's density.
    static float slopPixels();
    // Forgets everything (tests, scene changes).
    static void reset();

    static constexpr double kTapSeconds = 0.25;
    static constexpr double kDoubleTapSeconds = 0.3;
    static constexpr float kSlopPoints = 10.0f;
};
