/*
 * Turns catalogue keys into UTF-8 text through ICU resource bundles. Registering the package opens
 * the root bundle and must succeed before a named language can be chosen, which opens a second
 * bundle beside it. Reads try the language's bundle first, then the root, and end with the key
 * itself, so a missing text still yields a string. Formatting runs ICU MessageFormat on the
 * pattern found this way. The shared instance owns both bundle handles and closes them when
 * destroyed.
 */
#include "engine/ui/Messages.h"

#include <unicode/fmtable.h>
#include <unicode/msgfmt.h>
#include <unicode/udata.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>
#include <unicode/ures.h>

#include "engine/core/Log.h"

namespace engine {

namespace {

std::string utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

// A nested message is formatted to finished text first, so the outer pattern sees a plain string;
// a null pointer becomes an empty one.
icu::Formattable formattable(const MessageArg& arg) {
    struct Visit {
        icu::Formattable operator()(const std::shared_ptr<const Message>& m) const {
            return icu::Formattable(icu::UnicodeString::fromUTF8(m ? Messages::shared().format(*m) : std::string()));
        }
        icu::Formattable operator()(const std::string& s) const { return icu::Formattable(icu::UnicodeString::fromUTF8(s)); }
        icu::Formattable operator()(std::int64_t n) const { return icu::Formattable(static_cast<int64_t>(n)); }
        icu::Formattable operator()(double d) const { return icu::Formattable(d); }
        // kIsDate marks the value as a date; without it the milliseconds would be passed as an
        // ordinary number.
        icu::Formattable operator()(MessageDate d) const { return icu::Formattable(d.millis, icu::Formattable::kIsDate); }
    };
    return std::visit(Visit{}, arg);
}

}  // namespace

Messages& Messages::shared() {
    static Messages messages;
    return messages;
}

Messages::~Messages() {
    if (bundle_) ures_close(bundle_);
    if (root_) ures_close(root_);
}

bool Messages::usePackage(const char* name, const void* data) {
    // The first package that loads stays: a later call ignores data and only reports whether it
    // names the same package.
    if (!package_.empty()) return package_ == name;
    UErrorCode status = U_ZERO_ERROR;
    udata_setAppData(name, data, &status);
    if (U_FAILURE(status)) {
        Log::line(std::string("[Messages] The text catalogue could not be used: ") + u_errorName(status));
        return false;
    }
    status = U_ZERO_ERROR;
    root_ = ures_openDirect(name, "root", &status);
    if (U_FAILURE(status)) {
        Log::line(std::string("[Messages] The catalogue has no default texts: ") + u_errorName(status));
        root_ = nullptr;
        return false;
    }
    package_ = name;
    return true;
}

bool Messages::setLocale(const std::string& locale) {
    const std::string wanted = locale == "root" ? "" : locale;
    if (wanted == locale_ && (bundle_ || wanted.empty())) return true;
    UResourceBundle* next = nullptr;
    if (!wanted.empty()) {
        if (package_.empty()) return false;
        UErrorCode status = U_ZERO_ERROR;
        // Opened directly, a bundle has no ICU fallback to a parent locale, so the package needs
        // one of exactly this name. The old bundle is closed only after this succeeds, so a
        // failure keeps the present language and generation.
        next = ures_openDirect(package_.c_str(), wanted.c_str(), &status);
        if (U_FAILURE(status)) {
            Log::line("[Messages] No texts for the language \"" + wanted + "\": " + u_errorName(status));
            return false;
        }
    }
    if (bundle_) ures_close(bundle_);
    bundle_ = next;
    locale_ = wanted;
    rightToLeft_ = !wanted.empty() && uloc_isRightToLeft(wanted.c_str());
    ++generation_;
    return true;
}

std::string Messages::lookUp(std::string_view key, bool* found) const {
    const std::string k(key);
    for (UResourceBundle* b : {bundle_, root_}) {
        if (!b) continue;
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = 0;
        const UChar* s = ures_getStringByKey(b, k.c_str(), &length, &status);
        if (U_SUCCESS(status)) {
            if (found) *found = true;
            return utf8(icu::UnicodeString(s, length));
        }
    }
    if (found) *found = false;
    return k;
}

std::string Messages::text(std::string_view key) const { return lookUp(key, nullptr); }

std::string Messages::format(const Message& message) const {
    bool found = false;
    const std::string pattern = lookUp(message.key, &found);
    // A text without arguments skips MessageFormat, so braces or doubled apostrophes in it show as
    // written.
    if (!found || message.args.empty()) return pattern;
    UErrorCode status = U_ZERO_ERROR;
    // Numbers, plural rules and dates of the language the texts are in.
    const icu::Locale locale(locale_.empty() ? "en" : locale_.c_str());
    icu::MessageFormat format(icu::UnicodeString::fromUTF8(pattern), locale, status);
    std::vector<icu::UnicodeString> names;
    std::vector<icu::Formattable> values;
    for (const auto& [name, value] : message.args) {
        names.push_back(icu::UnicodeString::fromUTF8(name));
        values.push_back(formattable(value));
    }
    icu::UnicodeString out;
    if (U_SUCCESS(status)) format.format(names.data(), values.data(), static_cast<int32_t>(names.size()), out, status);
    // status holds errors from parsing the pattern as well as from formatting; either way the raw
    // pattern is shown.
    if (U_FAILURE(status)) {
        Log::line("[Messages] The text \"" + message.key + "\" could not be formatted: " + u_errorName(status));
        return pattern;
    }
    return utf8(out);
}

bool Messages::translated(std::string_view key) const {
    // While the default texts are chosen there is no language bundle, so the root answers instead.
    if (!bundle_) return known(key);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    ures_getStringByKey(bundle_, std::string(key).c_str(), &length, &status);
    return U_SUCCESS(status);
}

bool Messages::known(std::string_view key) const {
    if (!root_) return false;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = 0;
    ures_getStringByKey(root_, std::string(key).c_str(), &length, &status);
    return U_SUCCESS(status);
}

std::vector<std::string> Messages::keys() const {
    std::vector<std::string> out;
    if (!root_) return out;
    // The iterator lives inside root_, so without this rewind a second call would find nothing
    // left.
    ures_resetIterator(root_);
    while (ures_hasNext(root_)) {
        UErrorCode status = U_ZERO_ERROR;
        // Passing nullptr makes ICU allocate a bundle for each item, which is closed in the same
        // pass.
        UResourceBundle* item = ures_getNextResource(root_, nullptr, &status);
        if (U_SUCCESS(status) && item) out.emplace_back(ures_getKey(item));
        if (item) ures_close(item);
    }
    return out;
}

}  // namespace engine
