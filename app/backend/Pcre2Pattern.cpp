/*
 * Compiles a pattern once and then searches texts with it through PCRE2. The constructor has
 * UnicodeClasses rewrite the pattern, compiles the result and throws if that fails. Each search
 * makes and frees its own match data and only reads the shared code, which is what lets threads
 * search at once. A search that fails for any reason counts as no match.
 */
#include "app/backend/Pcre2Pattern.h"

#include "app/backend/UnicodeClasses.h"

#include "engine/core/Log.h"

// Must stand before the include of pcre2.h: it makes the plain pcre2_ names mean the 8-bit
// functions, which fit UTF-8 text.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>
#include <string>

struct Pcre2Pattern::Impl {
    pcre2_code* code = nullptr;
    // Also runs when the constructor throws, with code still null, which pcre2_code_free accepts.
    ~Impl() { pcre2_code_free(code); }
};

Pcre2Pattern::Pcre2Pattern(std::string_view pattern) : impl_(std::make_unique<Impl>()) {
    pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
    // Only "\n" ends a line, whatever PCRE2's build default is.
    pcre2_set_newline(context, PCRE2_NEWLINE_LF);
    const std::string translated = UnicodeClasses::translate(pattern);
    int error = 0;
    PCRE2_SIZE offset = 0;
    impl_->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(), PCRE2_UTF | PCRE2_UCP,
                                &error, &offset, context);
    pcre2_compile_context_free(context);
    if (impl_->code == nullptr) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        throw std::invalid_argument("Pattern does not compile at offset " + std::to_string(offset) + ": " +
                                    reinterpret_cast<const char*>(message));
    }
}

Pcre2Pattern::~Pcre2Pattern() = default;
// A moved-from pattern has no Impl left, so it may only be assigned to or destroyed.
Pcre2Pattern::Pcre2Pattern(Pcre2Pattern&&) noexcept = default;
Pcre2Pattern& Pcre2Pattern::operator=(Pcre2Pattern&&) noexcept = default;

bool Pcre2Pattern::search(std::string_view subject) const {
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(impl_->code, nullptr);
    if (match == nullptr) {
        engine::Log::line("[Pcre2Pattern] Out of memory for a pattern search; the text does not pass.");
        return false;
    }
    const char* text = subject.data() != nullptr ? subject.data() : "";
    int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(text), subject.size(), 0, 0, match, nullptr);
    pcre2_match_data_free(match);
    if (rc >= 0) return true;
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    // The error codes are negative and count downwards from ERR1 to ERR21, so ERR1 is the upper
    // bound.
    if (rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21) {
        engine::Log::line("[Pcre2Pattern] The text is not valid UTF-8; it does not pass.");
    } else {
        engine::Log::line("[Pcre2Pattern] Pattern search failed (PCRE2 error " + std::to_string(rc) + "); the text does not pass.");
    }
    return false;
}

std::optional<std::string> Pcre2Pattern::firstGroup(std::string_view subject, int group) const {
    pcre2_match_data* match = pcre2_match_data_create_from_pattern(impl_->code, nullptr);
    if (match == nullptr) {
        engine::Log::line("[Pcre2Pattern] Out of memory for a pattern search; nothing is taken from the text.");
        return std::nullopt;
    }
    const char* text = subject.data() != nullptr ? subject.data() : "";
    int rc = pcre2_match(impl_->code, reinterpret_cast<PCRE2_SPTR>(text), subject.size(), 0, 0, match, nullptr);
    std::optional<std::string> out;
    // rc is one more than the highest group that took part. With "(a)|(b)", the text "a" gives 2,
    // so group 2 is refused here; "b" gives 3, and group 1 gets past this test but starts at
    // PCRE2_UNSET.
    if (group >= 0 && rc > group) {
        PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match);
        PCRE2_SIZE start = ovector[2 * group];
        PCRE2_SIZE end = ovector[2 * group + 1];
        if (start != PCRE2_UNSET && end >= start) out = std::string(text + start, end - start);
    }
    pcre2_match_data_free(match);
    return out;
}
