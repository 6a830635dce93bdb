#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/platform/PlatformBase.h"

struct SDL_Window;

namespace engine {

struct SdlPlatformOptions {
    PlatformOptions base;
    // No display: SDL's "offscreen" video driver with a GL context from Mesa (tests, screenshots).
    bool offscreen = false;
    // Window size in points; zero: by orientation (540 x 960 portrait on a desktop, the full
    // 1080 x 1920 offscreen; landscape swaps them).
    int width = 0;
    int height = 0;
    Orientation orientation = Orientation::Portrait;
    std::string title = "PartsView";
    bool highDpi = true;
    // An OpenGL ES 3.0 context instead of desktop GL 3.3 core (the phones' API; always on the
    // Android and iOS builds).
    bool gles = false;
};

// A real window with a GL 3.3 core or OpenGL ES 3.0 context (SDL2): mouse, touch, wheel, text input, back key,
// orientation, the system's address opener and quit. Multisampling and sRGB output are done by
// the render module in its own frame buffers, so they behave the same offscreen.
// Screen coordinates follow the input snapshot: pixels of the drawable, origin bottom left.
class SdlPlatform : public PlatformBase {
public:
    // Throws std::runtime_error with SDL's reason when no window or GL context can be made.
    explicit SdlPlatform(const SdlPlatformOptions& options);
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    std::string backendName() const override { return offscreen_ ? "sdl-offscreen" : "sdl"; }
    bool renders() const override { return true; }
    void pollEvents(InputState& input) override;
    void present() override;
    double clockSeconds() const override;

    glm::ivec2 screenSize() const override;
    void setOrientation(Orientation orientation) override;
    void setTextInputActive(bool active) override;
    bool textInputActive() const { return textInput_; }
    void setTextInputArea(glm::vec2 min, glm::vec2 max, KeyboardType type) override;
    // A lost context is made again here (a new, empty one), as the system does on a phone.
    void simulateLifecycleEvent(LifecycleEvent event) override;
    void openAddress(const std::string& address) override;


    bool offscreen() const { return offscreen_; }
    // Another screen size (points; pixels offscreen), given as in portrait. Offscreen, it must fit
    // in the surface made at the start (the larger side of the first size, square).
    void setPortraitSize(glm::ivec2 portrait);
    // The screen as it is held or sized now (points; pixels offscreen), the orientation following
    // its shape: a window the user resized, a tablet turned.
    void setScreenSize(glm::ivec2 size);
    SDL_Window* window() const { return window_; }

protected:
    bool keyboardShown() const override { return textInput_; }

private:
    glm::vec2 toPixels(float x, float y) const;  // window points, top-left origin -> pixels, bottom-left
    int fingerIndex(std::int64_t sdlFinger);
    void applySize();
    bool makeContext(std::string& why);
    float defaultDpiScale() const override;

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool offscreen_ = false;
    bool textInput_ = false;
    bool gles_ = false;
    glm::ivec2 portraitPoints_{540, 960};
    std::uint64_t clockStart_ = 0;
    std::unordered_map<std::int64_t, int> fingers_;
};

}  // namespace engine
