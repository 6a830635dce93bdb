// The SDL backend's event translation, fed with SDL's own events on the offscreen window:
// coordinates turn into pixels with the origin at the bottom left, fingers follow the touch
// rules (first finger = primary button), and keys, text, wheel, back and quit land in the snapshot.

#include <functional>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/input/InputState.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "RenderTestPlatform.h"

namespace {

// Builds a left-button event. x and y are window pixels counted down from the top left, as SDL
// reports them; the window ID names the shared offscreen window, which is created here if nothing
// has asked for it yet.
SDL_Event mouseButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    e.button.windowID = SDL_GetWindowID(rendertest::platform().window());
    return e;
}

// x and y are fractions of the window from 0 to 1, not pixels, again measured from the top left.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event key(SDL_Keycode k, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = k;
    e.key.keysym.mod = mod;
    e.key.state = SDL_PRESSED;
    return e;
}

// One row of the table: the events are queued together and drained by a single poll, so check sees
// them as one frame.
struct Case {
    const char* name;
    std::vector<SDL_Event> events;
    std::function<void(const engine::InputState&)> check;
};

}  // namespace

TEST(SdlInput, EventsBecomeTheFramesSnapshot) {
    auto& p = rendertest::platform();
    p.setOrientation(engine::Orientation::Portrait);
    // The pixel values expected below are worked out from this size, so a mismatch ends the test
    // here.
    ASSERT_EQ(p.screenSize(), glm::ivec2(540, 960));

    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_strlcpy(text.text.text, "h\xC3\xA9", sizeof text.text.text);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    wheel.wheel.preciseY = 1.0f;

    const std::vector<Case> cases = {
        {"a mouse press at the top left of the window is near the top of the screen",
         {mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20)},
         [](const engine::InputState& s) {
             EXPECT_TRUE(s.down[0]);
             EXPECT_TRUE(s.held[0]);
             // The y axis is flipped: 960 - 20 = 940.
             EXPECT_EQ(s.pointer, glm::vec2(10, 940));
             // Fatal, because the next line indexes the list; it leaves only this lambda, and the
             // later cases still run.
             ASSERT_EQ(s.events.size(), 1u);
             EXPECT_EQ(s.events[0].type, engine::GuiEventType::MouseDown);
         }},
        {"the first finger drives the primary button, a second one the secondary",
         {finger(SDL_FINGERDOWN, 77, 0.5f, 0.25f), finger(SDL_FINGERDOWN, 91, 0.1f, 0.9f),
          finger(SDL_FINGERUP, 91, 0.1f, 0.9f), finger(SDL_FINGERUP, 77, 0.5f, 0.25f)},
         [](const engine::InputState& s) {
             // Four events give two touches: a finger lifted in the same frame keeps its entry.
             ASSERT_EQ(s.touches.size(), 2u);
             EXPECT_EQ(s.touches[0].fingerId, 0);  // fingers numbered from 0 as on phones
             EXPECT_EQ(s.touches[1].fingerId, 1);
             // 0.5 * 540 = 270 across, and 960 - 0.25 * 960 = 720 up.
             EXPECT_EQ(s.touches[0].position, glm::vec2(270, 720));
             EXPECT_TRUE(s.down[0]);
             EXPECT_TRUE(s.down[1]);
             EXPECT_TRUE(s.up[0]);  // both lifted again in the same frame
             EXPECT_FALSE(s.held[0]);
         }},
        {"typed text, editing keys, wheel and the back key",
         {text, key(SDLK_BACKSPACE), key(SDLK_RETURN), wheel, key(SDLK_ESCAPE)},
         [](const engine::InputState& s) {
             EXPECT_EQ(s.text, "h\xC3\xA9");
             // Escape is absent here because it arrives as backDown instead.
             EXPECT_EQ(s.keys, (std::vector<engine::Key>{engine::Key::Backspace, engine::Key::Enter}));
             EXPECT_FLOAT_EQ(s.scroll, 1.0f);
             EXPECT_TRUE(s.backDown);
         }},
        {"the keyboard's focus keys: Tab, Shift+Tab, Space, the arrows and both pluses and minuses",
         {key(SDLK_TAB), key(SDLK_TAB, KMOD_LSHIFT), key(SDLK_SPACE), key(SDLK_LEFT), key(SDLK_UP), key(SDLK_EQUALS),
          key(SDLK_KP_PLUS), key(SDLK_KP_MINUS)},
         [](const engine::InputState& s) {
             using engine::Key;
             EXPECT_EQ(s.keys, (std::vector<Key>{Key::Tab, Key::BackTab, Key::Space, Key::Left, Key::Up, Key::Plus, Key::Plus, Key::Minus}));
             EXPECT_EQ(s.events.size(), 8u) << "each key is a GUI event too";
             EXPECT_FALSE(s.backDown);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Pumping first moves pending window-system events into the queue, so that the flush drops
        // them too; otherwise they could turn up in this case's poll.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        // A new snapshot for each case, since the platform itself is shared and keeps running.
        engine::InputState state;
        // Copied because SDL_PushEvent takes a non-const pointer. It returns 1 when queued, 0 when
        // filtered out and a negative value on error.
        for (auto e : c.events) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        p.pollEvents(state);
        c.check(state);
    }

    // Quit is read from the platform, not from the snapshot, so it is tested outside the table and
    // after it.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    engine::InputState state;
    SDL_PushEvent(&quit);
    p.pollEvents(state);
    EXPECT_TRUE(p.quitRequested());
}
