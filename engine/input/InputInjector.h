#pragma once

#include <string>
#include <vector>

#include "engine/input/InputState.h"

namespace engine {

// Input made by a program instead of a person (automation scripts, tests). Actions queued now are
// applied to the next frame's snapshot, after the backend's own events, on every backend alike.
// Touches behave as on a device: the first finger also drives the primary pointer button, a
// second finger at the same time the secondary one.
class InputInjector {
public:
    static void pointerMove(glm::vec2 position);
    static void pointerDown(glm::vec2 position, int button = 0);
    static void pointerUp(glm::vec2 position, int button = 0);
    static void touchBegin(int finger, glm::vec2 position);
    static void touchMove(int finger, glm::vec2 position);
    static void touchEnd(int finger, glm::vec2 position);
    static void scroll(float amount);
    static void back();
    static void text(const std::string& utf8);
    // The input method's text being composed (shown in the field, not yet typed); "" ends it.
    static void compose(const std::string& utf8);
    static void key(Key key);

    // Frame loop: applies and clears the queue.
    static void applyTo(InputState& state);
    static bool empty();
    static void clear();

    // Shared with the backends, which feed real touches through the same rules.
    static void applyTouch(InputState& state, int finger, glm::vec2 position, TouchPhase phase);
    static void applyButton(InputState& state, int button, bool pressed, glm::vec2 position);
};

}  // namespace engine
