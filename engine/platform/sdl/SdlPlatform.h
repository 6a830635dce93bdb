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
};

// A real window with a GL 3.3 core context (SDL2): mouse, touch, wheel, text input, back key,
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
    float dpiScale() const override;
    void setOrientation(Orientation orientation) override;
    void setTextInputActive(bool active) override;
    bool textInputActive() const { return textInput_; }
    void openAddress(const std::string& address) override;


    bool offscreen() const { return offscreen_; }
    SDL_Window* window() const { return window_; }

private:
    glm::vec2 toPixels(float x, float y) const;  // window points, top-left origin -> pixels, bottom-left
    int fingerIndex(std::int64_t sdlFinger);
    void applySize();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool offscreen_ = false;
    bool textInput_ = false;
    glm::ivec2 portraitPoints_{540, 960};
    std::uint64_t clockStart_ = 0;
    std::unordered_map<std::int64_t, int> fingers_;
};

}  // namespace engine
