#pragma once

#include <optional>
#include <string>
#include <string_view>

// The size of every text, as a percentage of the designed size: 100, 130 or 160 from Settings.
// Chosen, first to last: --text-scale for this run; the choice made in Settings (kept in the
// store as "text-size.txt"); the desktop's text scale (GDK_DPI_SCALE, as GNOME and GTK set it);
// else 100%. A change re-measures every text and re-flows the layouts in the next frame.
class TextSize {
public:
    static constexpr int kChoices[] = {100, 130, 160};
    static constexpr const char* kFile = "text-size.txt";

    // "160" (blanks around it allowed) -> 160; none for anything that is not one of the choices.
    static std::optional<int> parse(std::string_view kept);
    // The platform's text-scale factor (GDK_DPI_SCALE: "1.25" -> 1.25), kept within 50%..300%;
    // none when it is not set or not a number.
    static std::optional<float> fromEnvironment();

    // At start, before the first scene: --text-scale (none: not given) or the platform's.
    static void startUp(std::optional<float> launchScale);
    // Once the store is up: its kept choice, unless --text-scale decided this run.
    static void applyKept();
    // Settings: sizes the texts now and keeps the choice; any other percentage is refused.
    static void choose(int percent);

    static float current();  // 1 = 100%
    // The choice in use, or none when the size came from elsewhere (150% from --text-scale).
    static std::optional<int> currentChoice();

private:
    static void use(float scale, const std::string& from);
};
