#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Message.h"

struct UResourceBundle;

namespace engine {

// The message catalogue: every text a user reads, by key, in the chosen language. The texts are
// ICU resource bundles compiled into the program (one package, one bundle per language and the
// root, which holds the default texts); a pattern with arguments is an ICU MessageFormat, so
// plurals, numbers, percentages, dates and sizes follow the language's rules. A key missing from
// the language falls back to the root; a key missing from the root shows as the key itself.
// Main thread only.
class Messages {
public:
    static Messages& shared();

    // The compiled package (the symbol genccode makes of it) under its package name; once.
    bool usePackage(const char* name, const void* data);
    // Switches to a bundle ("de", "fr_BE"; "" or "root": the default texts). Every switch that
    // changes the language bumps generation(), which the UI watches to relabel what it shows.
    bool setLocale(const std::string& locale);
    const std::string& locale() const { return locale_; }
    std::uint64_t generation() const { return generation_; }
    // Whether the language is written right to left: layouts then mirror leading and trailing.
    bool rightToLeft() const { return rightToLeft_; }

    std::string text(std::string_view key) const;
    std::string format(const Message& message) const;
    // Whether the current language's own bundle holds the key (not through the root).
    bool translated(std::string_view key) const;
    bool known(std::string_view key) const;  // in the root
    std::vector<std::string> keys() const;   // every key of the root

    ~Messages();

private:
    Messages() = default;
    std::string lookUp(std::string_view key, bool* found) const;

    std::string package_;
    std::string locale_;
    UResourceBundle* root_ = nullptr;
    UResourceBundle* bundle_ = nullptr;  // the language's own; null for the root
    std::uint64_t generation_ = 0;
    bool rightToLeft_ = false;
};

}  // namespace engine
