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
    AppConfig config = AppConfig::fromBuild();

    bool showHelp = false;
    bool showVersion = false;
    std::string error;  // set when the command line could not be read

    static LaunchOptions parse(const std::vector<std::string>& args);
    static std::string usage();
};
