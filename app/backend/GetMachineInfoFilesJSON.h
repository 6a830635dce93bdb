#pragma once

#include <optional>
#include <string>

// A machine's model bundle per platform family: the bundle's path, or the text "false" when
// the machine has none for that family. The app uses general (and ios on iOS).
struct GetMachineInfoFilesJSON {
    std::optional<std::string> general;
    std::optional<std::string> webgl;
    std::optional<std::string> ios;
    std::optional<std::string> android;
};
