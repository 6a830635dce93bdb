#pragma once

#include <filesystem>
#include <string>

namespace engine {

// Finds the app's typeface, DejaVu Sans, among the system's fonts (fonts-dejavu-core), and a
// font for the symbols it lacks (fonts-symbola, else Noto Sans Symbols from fonts-noto-core).
class FontLocator {
public:
    // The first file of that name under /usr/share/fonts (then /usr/local/share/fonts);
    // empty when none is installed.
    static std::filesystem::path find(const std::string& fileName);
    static std::filesystem::path regular() { return find("DejaVuSans.ttf"); }
    static std::filesystem::path bold() { return find("DejaVuSans-Bold.ttf"); }
    // Empty when neither is installed: such symbols are then drawn as '?'.
    static std::filesystem::path symbols();
};

}  // namespace engine
