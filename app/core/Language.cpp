/*
 * Turns locale strings into one of the app's language codes and switches the shared message
 * catalogue to the matching bundle. startUp picks the first language and notes whether the launch
 * decided it; applyKept runs later, when the store exists, and gives way to that launch choice.
 * Both, like choose, go through use, which alone changes the current code.
 */
#include "app/core/Language.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "app/core/SaveData.h"
#include "engine/core/Log.h"
#include "engine/ui/Messages.h"

// The compiled catalogues: genccode's byte array (an ICU common-data package), linked in.
extern "C" const char partsview_messages_dat[];

namespace {

std::string gCurrent = "en";
bool gLaunchChosen = false;  // --language decided this run

}  // namespace

// Reads up to the first separator in lower case and accepts only an exact match: "de_DE.UTF-8"
// gives "de", while "C" becomes "c" and gives none.
std::optional<std::string> Language::codeOf(std::string_view locale) {
    std::string lang;
    for (char c : locale) {
        if (c == '_' || c == '-' || c == '.' || c == '@') break;
        lang.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    for (const char* code : kCodes)
        if (lang == code) return lang;
    return std::nullopt;
}

std::string Language::fromEnvironment() {
    // The POSIX order: LC_ALL wins over LC_MESSAGES, which wins over LANG; "C" and "POSIX" are English.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        // The first variable with a value decides, even when there are no texts for it:
        // LC_ALL=es_ES with LANG=de_DE gives "en", not "de".
        return codeOf(value).value_or("en");
    }
    return "en";
}

const char* Language::bundleOf(const std::string& code) {
    if (code == "nl") return "nl";
    if (code == "de") return "de";
    if (code == "fr") return "fr_BE";
    return "root";
}

const char* Language::nativeName(const std::string& code) {
    if (code == "nl") return "Nederlands";
    if (code == "de") return "Deutsch";
    if (code == "fr") return "Français";
    return "English";
}

const std::string& Language::current() { return gCurrent; }

bool Language::registerCatalogue() { return engine::Messages::shared().usePackage("partsview_messages", partsview_messages_dat); }

bool Language::use(const std::string& code) {
    auto& messages = engine::Messages::shared();
    if (!registerCatalogue()) return false;
    if (!messages.setLocale(bundleOf(code))) return false;
    // Changes last, so after a failed switch current() still names the language used before.
    gCurrent = code;
    return true;
}

void Language::startUp(const std::string& launchCode) {
    gLaunchChosen = !launchCode.empty();
    use(gLaunchChosen ? launchCode : fromEnvironment());
}

void Language::applyKept() {
    if (gLaunchChosen || !SaveData::SD) return;
    // Asked only when the file is there: a missing one is the usual case, not worth a log line.
    if (!std::filesystem::exists(std::filesystem::path(SaveData::SD->persistentPath) / kFile)) return;
    const auto kept = SaveData::SD->read(kFile, false);
    // Goes through use rather than choose, so the file just read is not written again; content
    // that yields no code leaves the language alone.
    if (const auto code = kept ? codeOf(*kept) : std::nullopt) use(*code);
}

void Language::choose(const std::string& code) {
    // Only a bare code passes: "de_DE" maps to "de", which differs from the input, so it is
    // refused and not stored.
    if (!codeOf(code) || *codeOf(code) != code) {
        engine::Log::line("[Language] No texts for \"" + code + "\"; the language stays " + gCurrent + ".");
        return;
    }
    if (!use(code)) return;
    engine::Log::line("[Language] The app's texts are now in " + code + ".");
    if (SaveData::SD && !SaveData::SD->save(kFile, code))
        engine::Log::line("[Language] The choice could not be kept; it holds for this run.");
}
