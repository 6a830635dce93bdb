#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace server {

// The folder that model bundles are served from under "/bundles/". A request can only reach
// regular files inside it: no "." or ".." segments, no hidden names, no back slashes or control
// characters, nothing left percent-encoded after one decoding, and no symbolic link that leads
// out of the folder.
class BundleFolder {
public:
    explicit BundleFolder(std::filesystem::path root);

    // `encodedPath` is the request target's part after "/bundles/", still percent-encoded and
    // without the query.
    std::optional<std::filesystem::path> resolve(std::string_view encodedPath) const;

    const std::filesystem::path& root() const { return root_; }

    static std::optional<std::string> percentDecode(std::string_view text);

private:
    std::filesystem::path root_;
};

}  // namespace server
