#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};       // screen pixels, origin bottom left, y up
    glm::vec2 deltaPosition{0.0f};  // movement since the previous frame
    TouchPhase phase = TouchPhase::Began;
    int button = -1;  // the pointer button this finger drives (0 or 1), or -1
};

enum class GuiEventType { Layout, Repaint, MouseDown, MouseUp, MouseDrag, ScrollWheel, KeyDown, Used };

struct GuiEvent {
    GuiEventType type = GuiEventType::Layout;
    glm::vec2 mousePosition{0.0f};  // screen pixels, origin bottom left
    glm::vec2 delta{0.0f};          // scroll amount for ScrollWheel, movement for MouseDrag
    int button = 0;

    static GuiEvent make(GuiEventType type, glm::vec2 position, glm::vec2 delta = glm::vec2(0.0f), int button = 0) {
        GuiEvent e;
        e.type = type;
        e.mousePosition = position;
        e.delta = delta;
        e.button = button;
        return e;
    }
};

// Keys that text editing and navigation need, beside typed text, and the viewer's shortcuts
// (F, Plus, Minus; Home as well). BackTab is Tab with Shift held (focus moves backwards); Space
// presses a focused button (its typed " " still arrives as text). The back key (Escape on
// desktop) has its own flag.
enum class Key { Backspace, Delete, Enter, Left, Right, Up, Down, Home, End, Tab, BackTab, Space, F, Plus, Minus };

// One frame's input, filled by the platform backend at the start of the frame.
struct InputState {
    static constexpr int kButtons = 3;  // 0 primary, 1 secondary, 2 middle
    bool held[kButtons] = {};
    bool down[kButtons] = {};  // pressed during this frame
    bool up[kButtons] = {};    // released during this frame
    glm::vec2 pointer{0.0f};   // screen pixels, origin bottom left, y up
    std::vector<Touch> touches;
    float scroll = 0.0f;       // the "Mouse ScrollWheel" axis: positive away from the user
    bool backDown = false;     // the back key (Escape on desktop) went down this frame
    bool backHeld = false;
    std::string text;          // text typed this frame (UTF-8)
    // The input method's text being composed (not yet typed; kept until it changes) and whether
    // it changed this frame.
    std::string composition;
    bool compositionChanged = false;
    std::vector<Key> keys;     // editing keys pressed this frame
    std::vector<GuiEvent> events;  // this frame's pointer, wheel and key events, in order

    // Starts a new frame: keeps what is held, clears what happened.
    void beginFrame() {
        for (int i = 0; i < kButtons; ++i) down[i] = up[i] = false;
        scroll = 0.0f;
        backDown = false;
        text.clear();
        compositionChanged = false;
        keys.clear();
        events.clear();
        // Ended touches leave; the rest are stationary until the backend moves them.
        std::vector<Touch> kept;
        for (auto t : touches) {
            if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
            t.phase = TouchPhase::Stationary;
            t.deltaPosition = glm::vec2(0.0f);
            kept.push_back(t);
        }
        touches = std::move(kept);
    }
};

}  // namespace engine
