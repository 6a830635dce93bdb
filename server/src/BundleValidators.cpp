/*
 * Derives a file's ETag and Last-Modified from a single stat call and decides whether a client's
 * copy is still current. Dates are written and parsed with the same UTC format, so a Last-Modified
 * value sent back by a client can be compared with the file's time.
 */
#include "server/src/BundleValidators.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <system_error>

#include "server/src/Clock.h"

namespace server {
namespace {

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

std::string_view opaqueTag(std::string_view tag) {
    if (tag.substr(0, 2) == "W/") tag.remove_prefix(2);
    return tag;
}

}  // namespace

std::optional<BundleValidators> BundleValidators::of(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    // Nanoseconds since the epoch, so that two changes within one second can still differ. A file
    // of 255 bytes modified at 2 s and 5 ns gets the tag "ff-77359405", quotes included.
    const auto nanos = static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1000000000ull +
                       static_cast<unsigned long long>(info.st_mtim.tv_nsec);
    BundleValidators v;
    char tag[64];
    std::snprintf(tag, sizeof tag, "\"%llx-%llx\"", static_cast<unsigned long long>(info.st_size), nanos);
    v.etag = tag;
    v.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    v.lastModified = httpDate(v.modifiedSeconds);
    return v;
}

bool BundleValidators::unchangedFor(const std::optional<std::string>& ifNoneMatch,
                                    const std::optional<std::string>& ifModifiedSince) const {
    if (ifNoneMatch) {
        std::string_view list = *ifNoneMatch;
        // Takes one piece per round up to the next comma; without a comma substr takes the rest.
        // Empty pieces are skipped.
        while (!list.empty()) {
            auto comma = list.find(',');
            std::string_view tag = trimmed(list.substr(0, comma));
            if (tag == "*" || (!tag.empty() && opaqueTag(tag) == opaqueTag(etag))) return true;
            if (comma == std::string_view::npos) break;
            list.remove_prefix(comma + 1);
        }
        return false;
    }
    if (ifModifiedSince) {
        auto since = parseHttpDate(*ifModifiedSince);
        // HTTP dates have whole seconds, so the comparison leaves the nanoseconds out. A date that
        // cannot be parsed counts as changed, and the file is sent.
        return since && modifiedSeconds <= *since;
    }
    return false;
}

std::string BundleValidators::httpDate(std::int64_t seconds) { return utcText(seconds, "%a, %d %b %Y %H:%M:%S GMT"); }

std::optional<std::int64_t> BundleValidators::parseHttpDate(std::string_view text) {
    std::string copy(trimmed(text));
    std::tm tm{};
    const char* end = strptime(copy.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &tm);
    if (end == nullptr || *end != '\0') return std::nullopt;
    // timegm reads the fields as UTC; mktime would shift them by the local time zone.
    return static_cast<std::int64_t>(timegm(&tm));
}

}  // namespace server
