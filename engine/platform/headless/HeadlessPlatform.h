#pragma once

#include "engine/platform/PlatformBase.h"

namespace engine {

// No window and no GL: a fixed screen (1080 x 1920 in portrait, 1920 x 1080 in landscape) and
// only the input that scripts and tests inject. Chosen by tests and --headless, never by surprise.
class HeadlessPlatform : public PlatformBase {
public:
    explicit HeadlessPlatform(const PlatformOptions& options);

    std::string backendName() const override { return "headless"; }
    bool renders() const override { return false; }
    void pollEvents(InputState& input) override;
    double clockSeconds() const override { return clock_; }

    glm::ivec2 screenSize() const override;
    void setScreenSize(glm::ivec2 portraitSize) { portraitSize_ = portraitSize; }
    void setOrientation(Orientation orientation) override {
        if (!options_.desktopWindow) orientation_ = orientation;  // a window keeps its size
    }
    void setTextInputActive(bool active) override { textInputActive_ = active; }
    bool textInputActive() const { return textInputActive_; }

    // Scripted, never the host's interfaces, so a headless run is the same on any machine:
    // reachable unless the platform was made offline.
    bool networkReachable() const override { return !options_.offline; }

    // Logged as "[Platform] Open address: " followed by the address.
    void openAddress(const std::string& address) override;

protected:
    bool keyboardShown() const override { return textInputActive_; }

private:
    glm::ivec2 portraitSize_{1080, 1920};
    double clock_ = 0.0;
    bool textInputActive_ = false;
};

}  // namespace engine
