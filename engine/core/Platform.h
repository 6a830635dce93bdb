#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct InputState;
class SecretStore;
class FloatSettings;

enum class Orientation { Portrait, Landscape };

// How the app meets the screen: a phone is turned to each scene's orientation; a tablet (a
// shorter side of at least kTabletShortSide points) and a desktop window show every scene as they
// are held or sized, and a desktop window keeps the size its user gave it.
enum class FormFactor { Phone, Tablet, Desktop };

// The device family the app runs as: what decides, for example, which bundle to download and
// whether there is a mouse wheel.
enum class PlatformFamily { Desktop, Android, IPhone };

// The parts of the screen that system bars, a notch or a home bar cover, in pixels of the
// current orientation.
struct ScreenInsets {
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float left = 0.0f;
};

// What the system tells the app about its life on a phone: it goes to the background (and may be
// killed there without a word), comes back, runs short of memory, or loses its GL context.
enum class LifecycleEvent { Pause, Resume, LowMemory, ContextLost };

// The kind of on-screen keyboard a text field asks for.
enum class KeyboardType { Text, Email, Phone, Number, Decimal, Password };

struct DeviceFacts {
    std::string operatingSystem;  // name and version, as the system reports them
    std::string model;            // the device model
    std::string appDeviceId;      // an identifier for this app on this device, never a hardware id
};

// Every platform service the engine and the app use, behind one interface with two backends:
// sdl (a real window with GL) and headless (tests, --headless).
class Platform {
public:
    virtual ~Platform() = default;

    virtual std::string backendName() const = 0;
    // Whether frames are drawn (a GL context exists).
    virtual bool renders() const = 0;

    // Reads the platform's events into this frame's input snapshot.
    virtual void pollEvents(InputState& input) = 0;
    // Shows the drawn frame (swaps buffers); nothing on headless.
    virtual void present() {}
    // Seconds since start, for the real clock.
    virtual double clockSeconds() const = 0;

    // The window or screen size in pixels.
    virtual glm::ivec2 screenSize() const = 0;
    // Pixels per density-independent point (the screen's dpi / 160).
    virtual float dpiScale() const { return 1.0f; }
    // The safe area's margins in pixels (notch, status bar, home bar); none on a desktop.
    virtual ScreenInsets safeAreaInsets() const { return {}; }
    virtual Orientation orientation() const = 0;
    // Fixes the screen to an orientation (a phone turns to it); a desktop window keeps its size.
    virtual void setOrientation(Orientation orientation) = 0;
    virtual FormFactor formFactor() const { return FormFactor::Phone; }
    static constexpr float kTabletShortSide = 600.0f;
    // Asks the system's on-screen keyboard to show (touch devices) or hide.
    virtual void setTextInputActive(bool active) = 0;
    // Where the field being edited is (pixels, origin bottom left), so that the system keeps it
    // clear of its keyboard and places composition windows beside it; and which keyboard it wants.
    virtual void setTextInputArea(glm::vec2 /*min*/, glm::vec2 /*max*/, KeyboardType /*type*/) {}
    // The height in pixels the on-screen keyboard covers at the bottom of the screen (0: none).
    virtual float keyboardHeight() const { return 0.0f; }

    // Life-cycle events that arrived since the last call, oldest first; the engine hands them to
    // its modules and components every frame.
    virtual std::vector<LifecycleEvent> takeLifecycleEvents() { return {}; }
    // Simulates an event of the system (scripts and tests); a backend may act on it too (the SDL
    // backend makes a new GL context on ContextLost).
    virtual void simulateLifecycleEvent(LifecycleEvent event) = 0;

    // Opens an address in the system browser, dialer or viewer; never through a shell.
    virtual void openAddress(const std::string& address) = 0;
    // Asks the program to end; it exits with status 0 at the end of the frame.
    virtual void requestQuit() = 0;
    virtual bool quitRequested() const = 0;

    virtual PlatformFamily family() const = 0;
    virtual bool networkReachable() const = 0;
    // Whether a service at `host` (a name or an address literal) can be reached: a loopback host
    // needs no network beyond the device itself, any other host needs networkReachable().
    virtual bool hostReachable(const std::string& host) const = 0;
    virtual DeviceFacts deviceFacts() const = 0;

    // The app's private, persistent data folder (per user, readable by the user alone).
    virtual const std::filesystem::path& dataFolder() const = 0;
    virtual SecretStore& secrets() = 0;
    virtual FloatSettings& settings() = 0;
};

}  // namespace engine
