/*
 * Picks the scale of the app's texts and hands it to engine::Text; current() reads it back from
 * there, so no second copy can drift. startUp() comes first and sets the launch or desktop scale.
 * applyKept() may replace that once SaveData::SD exists, unless gLaunchChosen says the launch
 * option decided. choose() serves the settings: it applies a size, then stores it for applyKept()
 * to find.
 */
#include "app/core/TextSize.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "app/core/SaveData.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"

namespace {

bool gLaunchChosen = false;  // --text-scale decided this run

// Rounds instead of truncating, so a float just under a whole percentage still prints as that
// percentage.
std::string percentOf(float scale) { return std::to_string(static_cast<int>(std::lround(scale * 100.0f))) + "%"; }

}  // namespace

std::optional<int> TextSize::parse(std::string_view kept) {
    const auto first = kept.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::nullopt;
    // A non-blank exists here, so the backward search finds one too: " 160\n" has first 1 and last
    // 3, which leaves the three characters "160".
    kept = kept.substr(first, kept.find_last_not_of(" \t\r\n") - first + 1);
    for (int choice : kChoices)
        if (kept == std::to_string(choice)) return choice;
    return std::nullopt;
}

std::optional<float> TextSize::fromEnvironment() {
    const char* value = std::getenv("GDK_DPI_SCALE");
    if (!value || !*value) return std::nullopt;
    char* end = nullptr;
    const double factor = std::strtod(value, &end);
    // strtod stops at what it cannot read: end == value means no number at all, a non-zero *end
    // means trailing text, as in "1.25x". It also accepts "inf" and "nan", hence the finite test.
    if (end == value || *end || !std::isfinite(factor) || factor <= 0.0) return std::nullopt;
    return static_cast<float>(std::min(3.0, std::max(0.5, factor)));
}

void TextSize::use(float scale, const std::string& from) {
    engine::Text::setTextScale(scale);
    engine::Log::line("[TextSize] Texts at " + percentOf(scale) + " (" + from + ").");
}

void TextSize::startUp(std::optional<float> launchScale) {
    gLaunchChosen = launchScale.has_value();
    if (launchScale) use(*launchScale, "--text-scale");
    else if (const auto platform = fromEnvironment()) use(*platform, "the desktop's text scale");
    else engine::Text::setTextScale(1.0f);
}

void TextSize::applyKept() {
    if (gLaunchChosen || !SaveData::SD) return;
    // Asked only when the file is there: none is the usual case, the size as designed.
    if (!std::filesystem::exists(std::filesystem::path(SaveData::SD->persistentPath) / kFile)) return;
    const auto kept = SaveData::SD->read(kFile, false);
    if (const auto percent = kept ? parse(*kept) : std::nullopt) {
        use(static_cast<float>(*percent) / 100.0f, "the size chosen in Settings");
        return;
    }
    // Unreadable (a damaged or foreign file): the size without a choice, said so.
    const float fallback = fromEnvironment().value_or(1.0f);
    engine::Log::line("[TextSize] The kept text size is unreadable; texts at " + percentOf(fallback) + ".");
    engine::Text::setTextScale(fallback);
}

void TextSize::choose(int percent) {
    // The number goes through parse() as text, so kChoices stays the one list of permitted sizes.
    if (!parse(std::to_string(percent))) {
        engine::Log::line("[TextSize] No text size of " + std::to_string(percent) + "%; texts stay at " + percentOf(current()) + ".");
        return;
    }
    // Applied before it is saved, so a failed write costs the stored choice but not the new size
    // on screen.
    use(static_cast<float>(percent) / 100.0f, "the size chosen in Settings");
    if (SaveData::SD && !SaveData::SD->save(kFile, std::to_string(percent)))
        engine::Log::line("[TextSize] The choice could not be kept; it holds for this run.");
}

float TextSize::current() { return engine::Text::textScale(); }

std::optional<int> TextSize::currentChoice() {
    // Compares whole percentages, whatever set the scale: a desktop factor of 1.304 rounds to 130
    // and counts as that choice.
    const int percent = static_cast<int>(std::lround(current() * 100.0f));
    return parse(std::to_string(percent));
}
