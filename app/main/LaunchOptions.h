#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/AppConfig.h"

// What the partsview program was asked to do, read from its command line.
struct LaunchOptions {
    enum class Backend { Window, Offscreen, Headless };
    Backend backend = Backend::Window;
    std::string dataDir;
    std::string assetsDir;
    std::string firstScene = "PrivacyStatement";
    std::optional<long> frames;
    std::string screenshot;
    std::string script;
    bool offline = false;
    // A simulated device (offscreen and headless runs): screen in pixels (0: the backend's own),
    // density in dpi (0: the backend's own), safe-area insets in pixels as in portrait.
    int screenWidth = 0;
    int screenHeight = 0;
    float density = 0.0f;
    float insets[4] = {0, 0, 0, 0};  // top, right, bottom, left
    float keyboardHeight = 0.0f;      // the simulated on-screen keyboard's height in pixels
    bool desktopWindow = false;       // the simulated screen is a desktop window (kept as given)
    bool gles = false;                // OpenGL ES 3.0 instead of desktop GL 3.3
    std::string language;             // --language: en, nl, de, fr (empty: Settings, else the locale)
    std::optional<float> textScale;   // --text-scale: every text's size, 1 = 100%; none: not given
    AppConfig config = AppConfig::fromBuild();

    bool showHelp = false;
    bool showVersion = false;
    std::string error;  // set when the command line could not be read

    static LaunchOptions parse(const std::vector<std::string>& args);
    static std::string usage();
};
