#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Platform.h"
#include "engine/platform/FloatSettings.h"
#include "engine/platform/SecretStore.h"

namespace engine {

struct PlatformOptions {
    std::filesystem::path dataFolder;  // empty: the per-user default (see defaultDataFolder)
    bool offline = false;              // report the network as unreachable whatever it is
    bool useSystemKeyStore = true;     // false: keep the credential key in a user-only file
    PlatformFamily family = PlatformFamily::Desktop;
    // The screen's density in dots per inch; 0: the backend's own (see dpiScale).
    float density = 0.0f;
    // Simulated safe-area margins in pixels, as in portrait (a notch at the top, a home bar at the
    // bottom); landscape turns them with the screen.
    ScreenInsets insets;
    // The height in pixels an on-screen keyboard covers while a field is edited (simulates a
    // phone's keyboard; 0: none, as on a desktop).
    float keyboardHeight = 0.0f;
    // The screen is a window its user sizes (the desktop): it keeps that size in every scene. The
    // SDL backend sets it for its real windows on the desktop family.
    bool desktopWindow = false;
};

// The field being edited, as the platform was last told.
struct TextInputArea {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    KeyboardType type = KeyboardType::Text;
};

// The services both backends share: data folder, settings store, secrets, device facts,
// reachability, the quit request and the orientation state.
class PlatformBase : public Platform {
public:
    explicit PlatformBase(const PlatformOptions& options);

    // $XDG_DATA_HOME/PartsView, else ~/.local/share/PartsView ($HOME, else the account's home
    // in the user database); empty when there is no home at all (never a shared temp folder,
    // which another user could have prepared).
    static std::filesystem::path defaultDataFolder();
    // The folder of the running program's file; the working folder when the system cannot say.
    static std::filesystem::path programFolder();
    // Makes the folder private to the user when it creates it (an existing folder keeps its
    // mode: it may be a place the user chose to share); false with the reason when the folder is
    // no directory or belongs to another user, whose files the app must not take for its own.
    static bool prepareDataFolder(const std::filesystem::path& folder, std::string& problem);

    void requestQuit() override { quit_ = true; }
    bool quitRequested() const override { return quit_; }
    PlatformFamily family() const override { return options_.family; }
    bool networkReachable() const override;
    bool hostReachable(const std::string& host) const override;
    DeviceFacts deviceFacts() const override;
    const std::filesystem::path& dataFolder() const override { return dataFolder_; }
    SecretStore& secrets() override { return *secrets_; }
    FloatSettings& settings() override { return *settings_; }
    // A desktop window's is its shape's; a phone's or a tablet's the one it is turned to.
    Orientation orientation() const override;
    // Desktop for a desktop window; else a tablet when the screen's shorter side holds
    // kTabletShortSide points at its density, a phone when it does not.
    FormFactor formFactor() const override;
    // The given density; else the backend's default (defaultDpiScale).
    float dpiScale() const override;
    ScreenInsets safeAreaInsets() const override;
    std::vector<LifecycleEvent> takeLifecycleEvents() override;
    void simulateLifecycleEvent(LifecycleEvent event) override;
    void setTextInputArea(glm::vec2 min, glm::vec2 max, KeyboardType type) override { textArea_ = {min, max, type}; }
    const TextInputArea& textInputArea() const { return textArea_; }
    // Another simulated device in the same run (layout tests go through several).
    void setDensity(float dpi) { options_.density = dpi; }
    void setInsets(const ScreenInsets& portraitInsets) { options_.insets = portraitInsets; }
    void setDesktopWindow(bool window) { options_.desktopWindow = window; }
    // The network comes or goes (simulated; a real one is still asked when this is false).
    void setOffline(bool offline) { options_.offline = offline; }
    void setKeyboardHeight(float pixels) { options_.keyboardHeight = pixels; }
    // The simulated keyboard covers the screen's bottom while text input is on.
    float keyboardHeight() const override { return keyboardShown() ? options_.keyboardHeight : 0.0f; }

    // A point at which the reference canvas (1080 units wide) exactly fills a 1080 x 1920
    // screen: 2.73 pixels, about a 436 dpi phone. Headless and offscreen runs use it without
    // --density, so their screens keep the look they always had.
    static constexpr float kReferencePixelsPerPoint = 120.0f / 44.0f;

protected:
    virtual float defaultDpiScale() const { return kReferencePixelsPerPoint; }
    virtual bool keyboardShown() const { return false; }
    // A backend's own life-cycle report (the SDL backend's events).
    void queueLifecycleEvent(LifecycleEvent event) { lifecycle_.push_back(event); }

    PlatformOptions options_;
    std::filesystem::path dataFolder_;
    std::unique_ptr<SecretStore> secrets_;
    std::unique_ptr<FloatSettings> settings_;
    Orientation orientation_ = Orientation::Portrait;
    bool quit_ = false;
    std::vector<LifecycleEvent> lifecycle_;
    TextInputArea textArea_;
};

}  // namespace engine
