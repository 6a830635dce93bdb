#include "engine/input/Input.h"

namespace engine {
namespace {

struct InputGlobals {
    InputState state;
    GuiEvent current;
    bool latchedDown[InputState::kButtons] = {};
    bool latchedUp[InputState::kButtons] = {};
    bool touchDevice = false;
    bool inFixedStep = false;
};

InputGlobals& g() {
    static InputGlobals s;
    return s;
}

bool validButton(int b) { return b >= 0 && b < InputState::kButtons; }

}  // namespace

bool Input::getMouseButtonDown(int b) {
    if (!validButton(b)) return false;
    return g().inFixedStep ? g().latchedDown[b] : g().state.down[b];
}

// Held is a level, not an edge, so fixed steps read it from the snapshot as well.
bool Input::getMouseButton(int b) { return validButton(b) && g().state.held[b]; }

bool Input::getMouseButtonUp(int b) {
    if (!validButton(b)) return false;
    return g().inFixedStep ? g().latchedUp[b] : g().state.up[b];
}

glm::vec2 Input::mousePosition() { return g().state.pointer; }
int Input::touchCount() { return static_cast<int>(g().state.touches.size()); }

Touch Input::getTouch(int index) {
    const auto& t = g().state.touches;
    if (index < 0 || index >= static_cast<int>(t.size())) return {};
    return t[static_cast<std::size_t>(index)];
}

float Input::fingerSpread(bool previousFrame) {
    if (touchCount() < 2) return 0.0f;
    const Touch a = getTouch(0), b = getTouch(1);
    if (previousFrame) return glm::distance(a.position - a.deltaPosition, b.position - b.deltaPosition);
    return glm::distance(a.position, b.position);
}

float Input::getAxis(std::string_view name) { return name == "Mouse ScrollWheel" ? g().state.scroll : 0.0f; }
bool Input::backKeyDown() { return g().state.backDown; }
void Input::useBackKey() { g().state.backDown = false; }
const InputState& Input::state() { return g().state; }
const GuiEvent& Input::currentEvent() { return g().current; }
bool Input::touchDevice() { return g().touchDevice; }
InputState& Input::mutableState() { return g().state; }
void Input::setCurrentEvent(const GuiEvent& e) { g().current = e; }

void Input::latchForFixedStep() {
    for (int i = 0; i < InputState::kButtons; ++i) {
        // Or-ed rather than assigned: a press in frame 1 survives frame 2, where down is false
        // again, until a step consumes it.
        g().latchedDown[i] = g().latchedDown[i] || g().state.down[i];
        g().latchedUp[i] = g().latchedUp[i] || g().state.up[i];
    }
}

void Input::consumeFixedStepLatch() {
    for (int i = 0; i < InputState::kButtons; ++i) g().latchedDown[i] = g().latchedUp[i] = false;
}

void Input::setTouchDevice(bool touch) { g().touchDevice = touch; }
void Input::setInFixedStep(bool inStep) { g().inFixedStep = inStep; }

// Clears the touch device flag too, so it has to be set again afterwards.
void Input::reset() { g() = InputGlobals(); }

}  // namespace engine
