#pragma once

#include <optional>
#include <string>
#include <vector>

// The user's gesture percentages in "settingsConfiguration.txt": pieces joined by "-", in the order
// rotation, zoom, swipe. The gesture controls read the file once, when they start.
class GestureSettings {
public:
    static constexpr const char* kFileName = "settingsConfiguration.txt";
    static constexpr std::size_t kRotation = 0;
    static constexpr std::size_t kZoom = 1;
    static constexpr std::size_t kSwipe = 2;

    // The payload split at every "-", or none when the file (or the store) is missing.
    static std::optional<std::vector<std::string>> read();
    // A payload's pieces: the text between each "-" (one piece for a text without one).
    static std::vector<std::string> split(const std::string& payload);

    // A piece as a 32-bit whole number; a decimal one ("80.5") is rounded to the nearest, halves
    // away from zero; text that is no number counts as 0.
    static int wholeNumber(const std::string& piece);
    // A piece as a decimal number; text that is not a finite number counts as 0.
    static float decimalNumber(const std::string& piece);
    // A float's default text: up to seven significant digits, no trailing zeros ("3.75", "6").
    static std::string floatText(float value);
};
