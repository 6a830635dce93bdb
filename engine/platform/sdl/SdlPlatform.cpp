/*
 * Opens an SDL window with a GL context and translates SDL's events into the engine's input
 * snapshot. The constructor sets hints and GL attributes, then makes the window and the context in
 * that order; the destructor undoes them in reverse. pollEvents drains SDL's queue, sending
 * positions through one convention: drawable pixels with the origin at the bottom left. Size
 * changes made through the setters meet in applySize, which derives the window size from the
 * portrait size and the current orientation. Offscreen runs share these paths but differ in
 * surface, scaling and swap interval.
 */
#include "engine/platform/sdl/SdlPlatform.h"

#include <algorithm>
#include <string>
#include <stdexcept>

#include <SDL2/SDL.h>

#include "engine/core/Log.h"
#include "engine/input/InputInjector.h"
#include "engine/input/InputState.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace engine {
namespace {

// Phones and tablets have OpenGL ES only: their builds always ask for it.
#if defined(__ANDROID__) || (defined(__APPLE__) && TARGET_OS_IPHONE)
constexpr bool kDeviceHasGlesOnly = true;
#else
constexpr bool kDeviceHasGlesOnly = false;
#endif

// Maps the keys that the engine handles as commands; others give none and cause no KeyDown event.
// Typed characters reach the input separately, through SDL_TEXTINPUT.
std::optional<Key> editingKey(SDL_Keycode k, Uint16 mod) {
    switch (k) {
        case SDLK_BACKSPACE: return Key::Backspace;
        case SDLK_DELETE: return Key::Delete;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_LEFT: return Key::Left;
        case SDLK_RIGHT: return Key::Right;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_TAB: return (mod & KMOD_SHIFT) ? Key::BackTab : Key::Tab;
        case SDLK_SPACE: return Key::Space;
        case SDLK_UP: return Key::Up;
        case SDLK_DOWN: return Key::Down;
        case SDLK_f: return Key::F;
        case SDLK_PLUS:
        case SDLK_EQUALS:  // "+" shares its key with "=" on most layouts
        case SDLK_KP_PLUS: return Key::Plus;
        case SDLK_MINUS:
        case SDLK_KP_MINUS: return Key::Minus;
        default: return std::nullopt;
    }
}

}  // namespace

SdlPlatform::SdlPlatform(const SdlPlatformOptions& options) : PlatformBase(options.base), offscreen_(options.offscreen) {
    // A real window on the desktop is the user's to size; offscreen runs simulate a device.
    if (!offscreen_ && family() == PlatformFamily::Desktop) options_.desktopWindow = true;
    // The driver is picked during SDL_Init, so this hint has to be set before it.
    if (offscreen_) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // Touches arrive as touches only; the input rules make the first finger the primary button.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // With the trap on, Android's back button arrives as the key SDLK_AC_BACK, which pollEvents
    // handles like Escape, instead of closing the activity.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        throw std::runtime_error(std::string("SDL could not start its video: ") + SDL_GetError());

    gles_ = options.gles || kDeviceHasGlesOnly;
    // SDL reads these attributes when the window and context are created, so they must be set
    // before both. The version asked for is ES 3.0 or desktop 3.3 core.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles_ ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles_ ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    glm::ivec2 portrait = offscreen_ ? glm::ivec2(1080, 1920) : glm::ivec2(540, 960);
    // Both sides must be positive for the given size to count. It is turned to portrait for
    // storage: 1280 x 720 in landscape is kept as 720 x 1280, and size below swaps it back to 1280
    // x 720.
    if (options.width > 0 && options.height > 0) {
        glm::ivec2 given(options.width, options.height);
        portrait = options.orientation == Orientation::Portrait ? given : glm::ivec2(given.y, given.x);
    }
    portraitPoints_ = portrait;
    orientation_ = options.orientation;
    glm::ivec2 size = orientation_ == Orientation::Portrait ? portrait : glm::ivec2(portrait.y, portrait.x);
    Uint32 flags = SDL_WINDOW_OPENGL | (offscreen_ ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    // The offscreen driver's surface keeps the size it was made with, so it is made square, large
    // enough for both orientations, and the window size (what is drawn and read) set below it.
    glm::ivec2 surface = offscreen_ ? glm::ivec2(std::max(size.x, size.y)) : size;
    // Offscreen, a first size of 1080 x 1920 gives a surface of 1920 x 1920; the real size is set
    // once the context exists.
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, surface.x, surface.y, flags);
    if (!window_) {
        // The reason is copied before SDL_Quit, since later SDL calls may overwrite the error
        // text. A constructor that throws gets no destructor call, so each failure from here on
        // cleans up by itself.
        std::string why = SDL_GetError();
        SDL_Quit();
        throw std::runtime_error("SDL could not open a window: " + why);
    }
    if (std::string why; !makeContext(why)) {
        SDL_DestroyWindow(window_);
        SDL_Quit();
        throw std::runtime_error(std::string("SDL could not make a ") + (gles_ ? "GL ES 3.0" : "GL 3.3 core") + " context: " + why);
    }
    if (offscreen_) SDL_SetWindowSize(window_, size.x, size.y);
    // Applies to the current context, so it follows makeContext. Offscreen frames do not wait for
    // a display; a visible window asks for vertical sync.
    SDL_GL_SetSwapInterval(offscreen_ ? 0 : 1);
    SDL_StopTextInput();  // on only while a text field is being edited
    clockStart_ = SDL_GetPerformanceCounter();
    Log::line(std::string("[Platform] SDL ") + SDL_GetCurrentVideoDriver() + ", window " + std::to_string(size.x) + "x" +
              std::to_string(size.y));
}

// Shared by the constructor and the simulated context loss. On failure context_ is null and why
// holds SDL's reason; the caller decides whether to throw or quit.
bool SdlPlatform::makeContext(std::string& why) {
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        why = SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    return true;
}

void SdlPlatform::simulateLifecycleEvent(LifecycleEvent event) {
    if (event == LifecycleEvent::ContextLost) {
        // Everything the old context held is gone at once, as when a phone takes it away.
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
        // The new context is current before the event is queued, so whoever handles the loss can
        // rebuild GL objects at once. If none can be made, the program is asked to quit and the
        // event is not queued.
        if (std::string why; !makeContext(why)) {
            Log::line("[Platform] No new GL context could be made: " + why);
            requestQuit();
            return;
        }
        // The swap interval belongs to a context, so the new one needs it set again.
        SDL_GL_SetSwapInterval(offscreen_ ? 0 : 1);
        Log::line("[Platform] The GL context was lost and made again.");
    }
    queueLifecycleEvent(event);
}

SdlPlatform::~SdlPlatform() {
    // The context goes before its window, and SDL itself last. The context is null here if
    // remaking it failed after a loss.
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

double SdlPlatform::clockSeconds() const {
    // Seconds since the end of construction: the tick difference is taken in whole numbers first,
    // which keeps precision when the counter itself is large.
    return static_cast<double>(SDL_GetPerformanceCounter() - clockStart_) / static_cast<double>(SDL_GetPerformanceFrequency());
}

glm::ivec2 SdlPlatform::screenSize() const {
    int w = 0, h = 0;
    if (offscreen_) SDL_GetWindowSize(window_, &w, &h);  // no display scaling offscreen
    else SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

float SdlPlatform::defaultDpiScale() const {
    // Offscreen: the reference screen's density, so screenshots keep their look; a simulated
    // desktop window has a real one's.
    if (offscreen_ && !options_.desktopWindow) return kReferencePixelsPerPoint;
    if (family() == PlatformFamily::Desktop) {
        // A desktop window of 540 x 960 points shows the reference canvas at half size (as it
        // always has); a bigger window shows more room, a high-dpi one more pixels per point.
        int ww = 1, wh = 1, pw = 1, ph = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GL_GetDrawableSize(window_, &pw, &ph);
        // Only the ratio of pixels to points counts, not the window's size: 540 points over 540
        // pixels gives half the reference scale, 540 over 1080 the full one. The max avoids
        // dividing by a zero width.
        return kReferencePixelsPerPoint * 0.5f * static_cast<float>(pw) / static_cast<float>(std::max(ww, 1));
    }
    float ddpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, nullptr, nullptr) != 0 || ddpi <= 0) return kReferencePixelsPerPoint;
    // Density relative to 160 dots per inch: a 480 dpi display gives 3. An unknown or zero density
    // falls back to the reference above.
    return ddpi / 160.0f;
}

// Scales window points to drawable pixels and flips y. With a 540 x 960 window over 1080 x 1920
// pixels, the point (100, 200) becomes (200, 1920 - 400) = (200, 1520).
glm::vec2 SdlPlatform::toPixels(float x, float y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    glm::ivec2 px = screenSize();
    float sx = static_cast<float>(px.x) / static_cast<float>(std::max(ww, 1));
    float sy = static_cast<float>(px.y) / static_cast<float>(std::max(wh, 1));
    return {x * sx, static_cast<float>(px.y) - y * sy};
}

// Gives an SDL finger a small id that it keeps until pollEvents erases it when the finger lifts.
// With 0 and 2 in use a new finger gets 1.
int SdlPlatform::fingerIndex(std::int64_t sdlFinger) {
    auto it = fingers_.find(sdlFinger);
    if (it != fingers_.end()) return it->second;
    int id = 0;  // the smallest id not in use, as phones number their fingers
    for (bool used = true; used; ++id) {
        used = false;
        for (const auto& [k, v] : fingers_)
            if (v == id) used = true;
        // Leaves before the loop's increment, so id is still the free number just tested.
        if (!used) break;
    }
    fingers_[sdlFinger] = id;
    return id;
}

void SdlPlatform::pollEvents(InputState& input) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: requestQuit(); break;
            case SDL_MOUSEMOTION: {
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                glm::vec2 p = toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                glm::vec2 old = input.pointer;
                input.pointer = p;
                // One motion makes at most one drag event, for the lowest held button; with no
                // button held only the pointer moves.
                for (int b = 0; b < InputState::kButtons; ++b)
                    if (input.held[b]) {
                        input.events.push_back(GuiEvent::make(GuiEventType::MouseDrag, p, p - old, b));
                        break;
                    }
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                // The engine numbers left 0, right 1 and middle 2, unlike SDL, which puts middle
                // before right. Other buttons are ignored.
                int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                        : e.button.button == SDL_BUTTON_MIDDLE                                       ? 2
                                                                                                     : -1;
                if (b < 0) break;
                InputInjector::applyButton(input, b, e.type == SDL_MOUSEBUTTONDOWN,
                                           toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
                break;
            }
            case SDL_MOUSEWHEEL: {
                float amount = e.wheel.preciseY;
                // Flipped devices report the opposite sign, so it is turned back. The snapshot
                // sums the wheel steps, while each step also gets its own event.
                if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) amount = -amount;
                input.scroll += amount;
                input.events.push_back(GuiEvent::make(GuiEventType::ScrollWheel, input.pointer, glm::vec2(0.0f, amount)));
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                glm::ivec2 px = screenSize();
                // Finger positions come as fractions of the window from the top left: (0.25, 0.25)
                // on 1080 x 1920 becomes (270, 1440).
                glm::vec2 p(e.tfinger.x * static_cast<float>(px.x), (1.0f - e.tfinger.y) * static_cast<float>(px.y));
                int finger = fingerIndex(e.tfinger.fingerId);
                TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                   : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                            : TouchPhase::Moved;
                InputInjector::applyTouch(input, finger, p, phase);
                // Freed only after the touch has been applied, so the ending touch still carries
                // its id and the next finger can reuse it.
                if (phase == TouchPhase::Ended) fingers_.erase(e.tfinger.fingerId);
                break;
            }
            case SDL_TEXTINPUT:
                // Committed text is appended, as several commits may arrive in one poll, and it
                // ends the composition in progress.
                input.text += e.text.text;
                input.composition.clear();
                input.compositionChanged = true;
                break;
            case SDL_TEXTEDITING:
                // Each editing event replaces the unfinished composition instead of adding to it.
                input.composition = e.edit.text;
                input.compositionChanged = true;
                break;
            case SDL_APP_WILLENTERBACKGROUND: queueLifecycleEvent(LifecycleEvent::Pause); break;
            case SDL_APP_DIDENTERFOREGROUND: queueLifecycleEvent(LifecycleEvent::Resume); break;
            case SDL_APP_LOWMEMORY: queueLifecycleEvent(LifecycleEvent::LowMemory); break;
            // SDL's word for "the GPU's objects are gone" (a phone's context loss).
            case SDL_RENDER_DEVICE_RESET: queueLifecycleEvent(LifecycleEvent::ContextLost); break;
            case SDL_KEYDOWN: {
                SDL_Keycode k = e.key.keysym.sym;
                if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) {
                    // Auto-repeat does not count as a new press, so holding the key goes back
                    // once; backHeld stays set until the key is released.
                    if (!e.key.repeat) input.backDown = true;
                    input.backHeld = true;
                } else if (auto key = editingKey(k, e.key.keysym.mod)) {
                    // Repeats are let through here, so a held Backspace or arrow keeps working.
                    // The event carries only the pointer; the key itself is in input.keys.
                    input.keys.push_back(*key);
                    input.events.push_back(GuiEvent::make(GuiEventType::KeyDown, input.pointer));
                }
                break;
            }
            case SDL_KEYUP:
                if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) input.backHeld = false;
                break;
            default: break;
        }
    }
}

void SdlPlatform::present() {
    SDL_GL_SwapWindow(window_);
}

void SdlPlatform::applySize() {
    // The stored size is always the portrait one: 540 x 960 becomes a 960 x 540 window in
    // landscape.
    glm::ivec2 s = orientation_ == Orientation::Portrait ? portraitPoints_ : glm::ivec2(portraitPoints_.y, portraitPoints_.x);
    SDL_SetWindowSize(window_, s.x, s.y);
}

void SdlPlatform::setPortraitSize(glm::ivec2 portrait) {
    portraitPoints_ = portrait;
    applySize();
}

void SdlPlatform::setOrientation(Orientation orientation) {
    // A desktop window keeps the size its user gave it, whatever the scene would prefer.
    if (options_.desktopWindow || orientation == orientation_) return;
    orientation_ = orientation;
    if (offscreen_) {
        applySize();  // the simulated device turns
        return;
    }
    // On a device the system does the turning: this only states which orientation is allowed, and
    // the window size is not touched.
    SDL_SetHint(SDL_HINT_ORIENTATIONS, orientation == Orientation::Landscape ? "LandscapeLeft" : "Portrait");
}

void SdlPlatform::setScreenSize(glm::ivec2 pixels) {
    // A square counts as portrait. For 1280 x 720 the orientation becomes landscape and 720 x 1280
    // is stored, so applySize arrives at 1280 x 720 again.
    orientation_ = pixels.x > pixels.y ? Orientation::Landscape : Orientation::Portrait;
    portraitPoints_ = orientation_ == Orientation::Portrait ? pixels : glm::ivec2(pixels.y, pixels.x);
    applySize();
}

void SdlPlatform::setTextInputActive(bool active) {
    // The flag also answers keyboardShown, so it has to change together with SDL's text input.
    textInput_ = active;
    if (active) SDL_StartTextInput();
    else SDL_StopTextInput();
}

void SdlPlatform::setTextInputArea(glm::vec2 min, glm::vec2 max, KeyboardType type) {
    PlatformBase::setTextInputArea(min, max, type);
    // SDL wants window points with the origin at the top left. SDL 2 has no keyboard-type hint of
    // its own; the Android and iOS builds pass the type on in their activity glue.
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    glm::ivec2 px = screenSize();
    float sx = static_cast<float>(ww) / static_cast<float>(std::max(px.x, 1));
    float sy = static_cast<float>(wh) / static_cast<float>(std::max(px.y, 1));
    SDL_Rect r;
    r.x = static_cast<int>(min.x * sx);
    // The rectangle's top edge is the area's max.y, as y is flipped. With 1080 x 1920 pixels over
    // 540 x 960 points, an area from (100, 200) to (500, 300) gives x 50, y 810, width 200 and
    // height 50.
    r.y = static_cast<int>((static_cast<float>(px.y) - max.y) * sy);
    r.w = static_cast<int>((max.x - min.x) * sx);
    r.h = static_cast<int>((max.y - min.y) * sy);
    SDL_SetTextInputRect(&r);
}

void SdlPlatform::openAddress(const std::string& address) {
    if (address.empty()) {
        Log::line("[Platform] Not opening an empty address.");
        return;
    }
    Log::line("[Platform] Open address: " + address);
    // A failure is only logged; the caller is not told.
    if (SDL_OpenURL(address.c_str()) != 0) Log::line(std::string("[Platform] The address could not be opened: ") + SDL_GetError());
}

}  // namespace engine
