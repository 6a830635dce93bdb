#pragma once

#include <filesystem>
#include <string>

#include <glm/glm.hpp>

namespace engine {

struct InputState;
class SecretStore;
class FloatSettings;

enum class Orientation { Portrait, Landscape };

// The device family the app runs as: what decides, for example, which bundle to download and
// whether there is a mouse wheel.
enum class PlatformFamily { Desktop, Android, IPhone };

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
    // Pixel density relative to a 160 dpi screen; 1 on desktop.
    virtual float dpiScale() const { return 1.0f; }
    virtual Orientation orientation() const = 0;
    virtual void setOrientation(Orientation orientation) = 0;
    // Asks the system's on-screen keyboard to show (touch devices) or hide.
    virtual void setTextInputActive(bool active) = 0;

    // Opens an address in the system browser, dialer or viewer; never through a shell.
    virtual void openAddress(const std::string& address) = 0;
    // Asks the program to end; it exits with status 0 at the end of the frame.
    virtual void requestQuit() = 0;
    virtual bool quitRequested() const = 0;

    virtual PlatformFamily family() const = 0;
    virtual bool networkReachable() const = 0;
    virtual DeviceFacts deviceFacts() const = 0;

    // The app's private, persistent data folder (per user, readable by the user alone).
    virtual const std::filesystem::path& dataFolder() const = 0;
    virtual SecretStore& secrets() = 0;
    virtual FloatSettings& settings() = 0;
};

}  // namespace engine
