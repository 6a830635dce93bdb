#pragma once

#include <string_view>

#include "engine/input/InputState.h"

namespace engine {

// This frame's input, read by components. A pointer press or release of a frame without a fixed
// step is kept for the next fixed step, which sees it once: a physics-step reader never misses a tap.
class Input {
public:
    static bool getMouseButtonDown(int button);
    static bool getMouseButton(int button);
    static bool getMouseButtonUp(int button);
    static glm::vec2 mousePosition();
    static int touchCount();
    static Touch getTouch(int index);
    // How far apart the first two fingers are, in pixels, now or in the previous frame (a
    // pinch's measure); 0 with fewer fingers.
    static float fingerSpread(bool previousFrame = false);
    // "Mouse ScrollWheel" is the only axis.
    static float getAxis(std::string_view name);
    static bool backKeyDown();
    // The back key's press this frame was handled (a field closed): nobody else acts on it.
    static void useBackKey();
    static const InputState& state();
    // The GUI event being delivered now (inside onGUI).
    static const GuiEvent& currentEvent();
    // Set by the platform: a touch device, where there is no mouse wheel.
    static bool touchDevice();

    // Frame loop and backends.
    static InputState& mutableState();
    static void setCurrentEvent(const GuiEvent& e);
    static void latchForFixedStep();
    static void consumeFixedStepLatch();
    // The frame loop says when a fixed step runs: the button edges read there are the latched ones.
    static void setInFixedStep(bool inStep);
    static void setTouchDevice(bool touch);
    static void reset();
};

}  // namespace engine
