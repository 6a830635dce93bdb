#pragma once

#include <cstdint>
#include <string>

// The addresses and the bundle suffix the app talks to, and the space for kept machines: the build's settings, which the command
// line may override for development and tests. Read once at start, never changed afterwards.
struct AppConfig {
    std::string backendUrl;
    std::string dashboardUrl;
    std::string updatePageUrl;
    std::string privacyDocumentUrl;
    std::string demoBundlesUrl;
    std::string bundleSuffix;
    std::uint64_t bundleCacheLimit = 0;  // bytes that machines kept on the device may use
    std::string caFile;  // extra certificate authority to trust (the reference back end's own)

    static AppConfig fromBuild();
    static AppConfig& current();
};
