#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Downloaded model bundles kept for use without network, by entry name and version number.
// Entry names come from the back end, so they never become paths: each entry is stored under a
// name derived from a hash of the entry name, inside the cache folder only.
class BundleCache {
public:
    explicit BundleCache(std::filesystem::path folder);

    // The app's cache, in the data folder of the running platform (set at start-up).
    static BundleCache& shared();
    static void setSharedFolder(const std::filesystem::path& folder);

    bool isVersionCached(const std::string& entryName, int version) const;
    bool store(const std::string& entryName, int version, const std::vector<unsigned char>& bytes);
    std::optional<std::vector<unsigned char>> load(const std::string& entryName, int version) const;
    void remove(const std::string& entryName, int version);

    std::filesystem::path fileFor(const std::string& entryName, int version) const;

private:
    std::filesystem::path folder_;
};

}  // namespace engine
