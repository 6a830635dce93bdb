/*
 * Queues scripted actions and replays them in order into one frame's InputState, updating the
 * polled fields and, for pointer, scroll and key input, the event list. The public input methods
 * append to one static queue, which applyTo drains. applyButton and applyTouch hold the rules for
 * state changes, and a touch reaches the buttons through applyButton. Order matters, because each
 * action starts from the pointer and held buttons the previous one left.
 */
#include "engine/input/InputInjector.h"

#include <algorithm>

namespace engine {
namespace {

// One queued action; a plain record rather than a variant keeps GCC 12's flow analysis quiet.
struct Action {
    // Decides which of the fields below applyTo reads; the others keep their defaults.
    enum class Kind { Move, Button, Touch, Scroll, Back, Text, Compose, Key } kind = Kind::Move;
    glm::vec2 p{0.0f};
    int number = 0;  // button or finger
    bool pressed = false;
    TouchPhase phase = TouchPhase::Began;
    float amount = 0.0f;
    std::string text;
    Key key = Key::Enter;
};
using K = Action::Kind;

Action make(K kind, glm::vec2 p = glm::vec2(0.0f), int number = 0, bool pressed = false,
            TouchPhase phase = TouchPhase::Began) {
    Action a;
    a.kind = kind;
    a.p = p;
    a.number = number;
    a.pressed = pressed;
    a.phase = phase;
    return a;
}

std::vector<Action>& queue() {
    static std::vector<Action> q;
    return q;
}

}  // namespace

void InputInjector::pointerMove(glm::vec2 p) { queue().push_back(make(K::Move, p)); }
void InputInjector::pointerDown(glm::vec2 p, int b) { queue().push_back(make(K::Button, p, b, true)); }
void InputInjector::pointerUp(glm::vec2 p, int b) { queue().push_back(make(K::Button, p, b, false)); }
void InputInjector::touchBegin(int f, glm::vec2 p) { queue().push_back(make(K::Touch, p, f, false, TouchPhase::Began)); }
void InputInjector::touchMove(int f, glm::vec2 p) { queue().push_back(make(K::Touch, p, f, false, TouchPhase::Moved)); }
void InputInjector::touchEnd(int f, glm::vec2 p) { queue().push_back(make(K::Touch, p, f, false, TouchPhase::Ended)); }
void InputInjector::scroll(float amount) {
    Action a = make(K::Scroll);
    a.amount = amount;
    queue().push_back(a);
}
void InputInjector::back() { queue().push_back(make(K::Back)); }
void InputInjector::text(const std::string& s) {
    Action a = make(K::Text);
    a.text = s;
    queue().push_back(a);
}
void InputInjector::compose(const std::string& s) {
    Action a = make(K::Compose);
    a.text = s;
    queue().push_back(a);
}
void InputInjector::key(Key k) {
    Action a = make(K::Key);
    a.key = k;
    queue().push_back(a);
}
bool InputInjector::empty() { return queue().empty(); }
void InputInjector::clear() { queue().clear(); }

void InputInjector::applyButton(InputState& s, int b, bool pressed, glm::vec2 p) {
    // The number comes from the caller and indexes fixed arrays, so one out of range is dropped.
    if (b < 0 || b >= InputState::kButtons) return;
    // Edges arise only from a real change: pressing a held button adds no second MouseDown, though
    // the pointer still moves. A press and release in one frame set both down and up and leave
    // held false.
    if (pressed && !s.held[b]) {
        s.down[b] = true;
        s.events.push_back(GuiEvent::make(GuiEventType::MouseDown, p, {}, b));
    } else if (!pressed && s.held[b]) {
        s.up[b] = true;
        s.events.push_back(GuiEvent::make(GuiEventType::MouseUp, p, {}, b));
    }
    s.held[b] = pressed;
    s.pointer = p;
}

void InputInjector::applyTouch(InputState& s, int finger, glm::vec2 p, TouchPhase phase) {
    auto it = std::find_if(s.touches.begin(), s.touches.end(), [&](const Touch& t) { return t.fingerId == finger; });
    if (phase == TouchPhase::Began) {
        // A repeated Began for a finger already down reuses its entry, so an id appears once in
        // the list.
        if (it == s.touches.end()) {
            s.touches.push_back(Touch{finger, p, glm::vec2(0.0f), TouchPhase::Began, -1});
            it = s.touches.end() - 1;
        }
    } else if (it == s.touches.end()) {
        // A move or end for a finger that never began has nothing to act on.
        return;
    } else {
        // Added up, so moves of 10 and 5 applied to the same snapshot report 15.
        it->deltaPosition += p - it->position;
        it->position = p;
        // A touch that began this frame keeps that phase for its first frame.
        if (it->phase != TouchPhase::Began || phase == TouchPhase::Ended) it->phase = phase;
    }
    // A finger keeps the button it took when it went down, whichever finger lifts first.
    if (phase == TouchPhase::Began && it->button < 0) {
        auto taken = [&](int b) {
            return std::any_of(s.touches.begin(), s.touches.end(), [&](const Touch& t) { return t.button == b && t.fingerId != finger; });
        };
        // A third finger finds both buttons taken, keeps -1 and drives no button. An ended touch
        // is not erased here, so its button counts as taken while its entry remains in the list.
        if (!taken(0)) it->button = 0;
        else if (!taken(1)) it->button = 1;
    }
    const bool ends = phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
    if (it->button == 0) {
        // Read before the pointer moves, as the drag event needs the difference.
        glm::vec2 old = s.pointer;
        if (phase == TouchPhase::Began) applyButton(s, 0, true, p);
        else if (ends) applyButton(s, 0, false, p);
        else {
            s.pointer = p;
            if (s.held[0]) s.events.push_back(GuiEvent::make(GuiEventType::MouseDrag, p, p - old, 0));
        }
    } else if (it->button == 1) {
        // The second finger presses at the first one's pointer position; using its own would make
        // the pointer jump. Its moves change only its touch entry.
        if (phase == TouchPhase::Began) applyButton(s, 1, true, s.pointer);
        else if (ends) applyButton(s, 1, false, s.pointer);
    }
}

void InputInjector::applyTo(InputState& s) {
    // The queue is emptied before anything is applied, so each action reaches one frame only.
    auto actions = std::move(queue());
    queue().clear();
    for (const auto& a : actions) {
        switch (a.kind) {
            case K::Move: {
                glm::vec2 old = s.pointer;
                s.pointer = a.p;
                for (int b = 0; b < InputState::kButtons; ++b)
                    if (s.held[b]) {
                        s.events.push_back(GuiEvent::make(GuiEventType::MouseDrag, a.p, a.p - old, b));
                        // One move makes one drag event, for the lowest held button: with 0 and 1
                        // held, only 0 reports it.
                        break;
                    }
                break;
            }
            case K::Button: applyButton(s, a.number, a.pressed, a.p); break;
            case K::Touch: applyTouch(s, a.number, a.p, a.phase); break;
            case K::Scroll:
                // Scrolls of 1 and 2 in one frame total 3 here, while each still sends its own
                // event.
                s.scroll += a.amount;
                s.events.push_back(GuiEvent::make(GuiEventType::ScrollWheel, s.pointer, glm::vec2(0.0f, a.amount)));
                break;
            case K::Back:
                s.backDown = true;
                break;
            case K::Text:
                s.text += a.text;
                s.composition.clear();  // typed text ends a composition, as an input method does
                s.compositionChanged = true;
                break;
            case K::Compose:
                // Replaces rather than appends, since each action carries the whole composition:
                // "n" followed by "ni" leaves "ni".
                s.composition = a.text;
                s.compositionChanged = true;
                break;
            case K::Key:
                // The key is stored here and is not passed to the event, so a handler has to look
                // it up in keys.
                s.keys.push_back(a.key);
                s.events.push_back(GuiEvent::make(GuiEventType::KeyDown, s.pointer));
                break;
        }
    }
}

}  // namespace engine
