#pragma once

#include <string>

// The platform family that picks a machine's model bundle: "General" (Android and desktop
// builds: Linux, Windows, macOS), "iOS", or "0" where neither applies.
class DeviceType {
public:
    static std::string current();
};
