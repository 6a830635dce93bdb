#pragma once

#include <optional>
#include <string>
#include <string_view>

// The language of the app's texts: English (the default), Dutch, German or French (Belgium), by
// their codes "en", "nl", "de", "fr". Chosen, first to last: --language for this run; the choice
// made in Settings (kept in the store as "language.txt"); the platform's locale (LC_ALL,
// LC_MESSAGES, LANG). A switch relabels every text on screen at once.
class Language {
public:
    static constexpr const char* kCodes[] = {"en", "nl", "de", "fr"};
    static constexpr const char* kFile = "language.txt";

    // "de_DE.UTF-8", "nl-BE", "fr" -> the code; none for a language the app has no texts for.
    static std::optional<std::string> codeOf(std::string_view locale);
    // The language the platform's locale asks for, or "en".
    static std::string fromEnvironment();

    // Makes the compiled texts known (English until a language is used); idempotent.
    static bool registerCatalogue();
    // At start, before the first scene: --language (empty: none) or the platform's.
    static void startUp(const std::string& launchCode);
    // Once the store is up: its kept choice, unless --language decided this run.
    static void applyKept();
    // Settings: switches now and keeps the choice.
    static void choose(const std::string& code);

    static const std::string& current();  // the code in use
    // The texts' bundle of a code: "root" for English, "fr_BE" for French.
    static const char* bundleOf(const std::string& code);
    // The name of a language in that language ("Nederlands"): the same in every language.
    static const char* nativeName(const std::string& code);

private:
    static bool use(const std::string& code);
};
