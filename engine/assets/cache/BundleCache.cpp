#include "engine/assets/cache/BundleCache.h"

#include <fstream>
#include <iterator>
#include <memory>

#include <sodium.h>

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

namespace engine {
namespace {

std::unique_ptr<BundleCache>& sharedCache() {
    static std::unique_ptr<BundleCache> cache;
    return cache;
}

}  // namespace

BundleCache::BundleCache(std::filesystem::path folder) : folder_(std::move(folder)) {
    if (sodium_init() < 0) Log::line("[BundleCache] libsodium could not start.");
}

BundleCache& BundleCache::shared() {
    if (!sharedCache()) sharedCache() = std::make_unique<BundleCache>(std::filesystem::temp_directory_path() / "PartsView-bundles");
    return *sharedCache();
}

void BundleCache::setSharedFolder(const std::filesystem::path& folder) { sharedCache() = std::make_unique<BundleCache>(folder); }

std::filesystem::path BundleCache::fileFor(const std::string& entryName, int version) const {
    unsigned char hash[20];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(entryName.data()), entryName.size(), nullptr, 0);
    char hex[41];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return folder_ / (std::string(hex) + "-v" + std::to_string(version) + ".bundle");
}

bool BundleCache::isVersionCached(const std::string& entryName, int version) const {
    std::error_code ec;
    return std::filesystem::is_regular_file(fileFor(entryName, version), ec);
}

bool BundleCache::store(const std::string& entryName, int version, const std::vector<unsigned char>& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    std::string error;
    if (!writeFileAtomically(fileFor(entryName, version),
                             std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error)) {
        Log::line("[BundleCache] " + error);
        return false;
    }
    return true;
}

std::optional<std::vector<unsigned char>> BundleCache::load(const std::string& entryName, int version) const {
    auto bytes = readPlainFile(fileFor(entryName, version));
    if (!bytes) return std::nullopt;
    return std::vector<unsigned char>(bytes->begin(), bytes->end());
}

void BundleCache::remove(const std::string& entryName, int version) {
    std::error_code ec;
    std::filesystem::remove(fileFor(entryName, version), ec);
}

}  // namespace engine
