#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// What identifies one state of a bundle file, for conditional GETs: a strong ETag made of the
// file's size and modification time (a replaced file gets a new one), and Last-Modified.
struct BundleValidators {
    std::string etag;          // quoted, as sent
    std::string lastModified;  // an HTTP date
    std::int64_t modifiedSeconds = 0;

    static std::optional<BundleValidators> of(const std::filesystem::path& file);

    // Whether a request with these header values may be answered 304. If-None-Match decides
    // when present ("*" or a list of tags, compared weakly); If-Modified-Since only without it.
    bool unchangedFor(const std::optional<std::string>& ifNoneMatch,
                      const std::optional<std::string>& ifModifiedSince) const;

    static std::string httpDate(std::int64_t seconds);
    static std::optional<std::int64_t> parseHttpDate(std::string_view text);
};

}  // namespace server
