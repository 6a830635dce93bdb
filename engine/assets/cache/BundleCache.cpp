/*
 * Keeps model bundles on disk in one folder under a byte limit, each as a bundle file with a JSON
 * record beside it that holds its size, digest and last-opened mark. There is no index in memory:
 * listing, eviction and marking reread the records from the folder. store() makes room by dropping
 * the least recently opened entries, then writes both files aside and renames them into place.
 * open() compares the bytes with the record and removes an entry that does not match. Throughout,
 * a bundle without a readable record counts as damaged, which decides the order in which files are
 * written and removed.
 */
#include "engine/assets/cache/BundleCache.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"

namespace engine {
namespace {

// The folder scans tell the two kinds of file apart by these endings and pass over everything
// else.
constexpr const char* kBundleEnding = ".bundle";
constexpr const char* kRecordEnding = ".record";

// The holder is returned by reference so that setSharedFolder() can replace the cache inside it.
std::unique_ptr<BundleCache>& sharedCache() {
    static std::unique_ptr<BundleCache> cache;
    return cache;
}

std::string hexOf(const unsigned char* hash, std::size_t size) {
    // libsodium also writes a terminating zero, so the buffer needs two characters per byte plus
    // one; the zero is then dropped. A 20-byte hash gives 40 characters.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), hash, size);
    hex.pop_back();
    return hex;
}

// The digest of a file read in pieces, so that checking a large bundle needs no copy of it.
std::optional<std::string> digestOfFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    crypto_generichash_state state;
    unsigned char hash[crypto_generichash_BYTES];
    // No key and the same length as in digestOf(): the two results are compared through the
    // record, so they must stay alike.
    crypto_generichash_init(&state, nullptr, 0, sizeof hash);
    std::vector<char> buffer(1 << 20);
    // The last, short read sets the stream's fail state but still delivers bytes, so they are
    // hashed before the loop tests the stream. A file of 2.5 MiB is read as 1, 1 and 0.5 MiB; one
    // of exactly 1 MiB ends with an empty read, which is skipped.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        auto got = static_cast<std::size_t>(in.gcount());
        if (got > 0) crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(buffer.data()), got);
    }
    // Reaching the end is normal; a real read error gives no digest, not the digest of a part.
    if (in.bad()) return std::nullopt;
    crypto_generichash_final(&state, hash, sizeof hash);
    return hexOf(hash, sizeof hash);
}

}  // namespace

BundleCache::BundleCache(std::filesystem::path folder) : folder_(std::move(folder)) {
    // sodium_init() returns 1 when the library is already running, so only a negative result is a
    // failure. The folder is not made here but by the first store().
    if (sodium_init() < 0) Log::line("[BundleCache] libsodium could not start.");
}

// Falls back to a folder under the system's temporary directory when setSharedFolder() has not
// been called before.
BundleCache& BundleCache::shared() {
    if (!sharedCache()) sharedCache() = std::make_unique<BundleCache>(std::filesystem::temp_directory_path() / "PartsView-bundles");
    return *sharedCache();
}

// Destroys the previous shared cache, so a reference obtained from shared() earlier must not be
// used afterwards. Its limit is carried over to the new one.
void BundleCache::setSharedFolder(const std::filesystem::path& folder) {
    std::uint64_t limit = sharedCache() ? sharedCache()->limit() : kDefaultLimit;
    sharedCache() = std::make_unique<BundleCache>(folder);
    sharedCache()->setLimit(limit);
    // A run killed while storing a bundle left its temporary file: unseen by the limit otherwise.
    removeLeftoverTemporaries(folder);
}

std::string BundleCache::digestOf(const unsigned char* data, std::size_t size) {
    unsigned char hash[crypto_generichash_BYTES];
    crypto_generichash(hash, sizeof hash, data, size, nullptr, 0);
    return hexOf(hash, sizeof hash);
}

// Hashing gives a name of fixed length that is valid on disk whatever characters the entry name
// holds: 40 hex digits, then for version 3 "-v3.bundle". Changing this scheme orphans the files
// already kept, since readRecord() rejects a record that is not at the path computed here.
std::filesystem::path BundleCache::fileFor(const std::string& entryName, int version) const {
    unsigned char hash[20];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(entryName.data()), entryName.size(), nullptr, 0);
    return folder_ / (hexOf(hash, sizeof hash) + "-v" + std::to_string(version) + kBundleEnding);
}

std::filesystem::path BundleCache::recordFor(const std::string& entryName, int version) const {
    return std::filesystem::path(fileFor(entryName, version)).replace_extension(kRecordEnding);
}

// Tells only that the file exists; check() and open() compare it with its record. A file system
// error counts as not cached.
bool BundleCache::isVersionCached(const std::string& entryName, int version) const {
    std::error_code ec;
    return std::filesystem::is_regular_file(fileFor(entryName, version), ec);
}

// The keys must match those readRecord() asks for; name, version, size and digest are required
// there.
std::string BundleCache::recordText(const Entry& e) {
    nlohmann::json j = {{"name", e.name},
                        {"version", e.version},
                        {"size", e.size},
                        {"digest", e.digest},
                        {"etag", e.validators.etag},
                        {"lastModified", e.validators.lastModified},
                        {"lastOpened", e.lastOpened}};
    return j.dump();
}

bool BundleCache::writeRecord(const Entry& e) const {
    std::string error;
    if (!writeFileAtomically(recordFor(e.name, e.version), recordText(e), &error)) {
        Log::line("[BundleCache] " + error);
        return false;
    }
    return true;
}

// A record that is missing, malformed or lacks a required field gives nothing, so callers see one
// case for all of them. The file name cannot be turned back into an entry name, so the name is
// read from the record and its path recomputed to compare.
std::optional<BundleCache::Entry> BundleCache::readRecord(const std::filesystem::path& record) const {
    std::ifstream in(record, std::ios::binary);
    if (!in) return std::nullopt;
    try {
        nlohmann::json j = nlohmann::json::parse(in);
        Entry e;
        e.name = j.at("name").get<std::string>();
        e.version = j.at("version").get<int>();
        e.size = j.at("size").get<std::uint64_t>();
        e.digest = j.at("digest").get<std::string>();
        e.validators.etag = j.value("etag", "");
        e.validators.lastModified = j.value("lastModified", "");
        // Without a mark the entry counts as the oldest and is the first to be dropped.
        e.lastOpened = j.value("lastOpened", std::uint64_t{0});
        // A record copied beside another entry's bundle does not speak for it.
        if (recordFor(e.name, e.version) != record) return std::nullopt;
        return e;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Recency is a counter, not a time, so changes of the system clock cannot reorder entries. Marks
// 3, 7 and 5 give 8; an empty cache gives 1. Each call reads every record.
std::uint64_t BundleCache::nextOpenedMark() const {
    std::uint64_t latest = 0;
    for (const Entry& e : entries()) latest = std::max(latest, e.lastOpened);
    return latest + 1;
}

// Drops entries in order of last opening until the new bundle fits. With a limit of 100, entries
// of 40 (mark 1) and 30 (mark 2) and 50 incoming, 120 is too much; dropping the first leaves 30 +
// 50 = 80, and the second stays.
bool BundleCache::makeRoom(const std::string& entryName, int version, std::uint64_t incoming) {
    if (incoming > limit_) return false;
    std::vector<Entry> others;
    std::uint64_t used = 0;
    for (Entry& e : entries()) {
        if (e.name == entryName && e.version == version) continue;  // about to be replaced
        used += e.size;
        others.push_back(std::move(e));
    }
    // Nothing is dropped for a bundle that would not fit even then.
    std::uint64_t pinned = 0;
    // The entry on screen is pinned by name, so its other versions are kept as well.
    for (const Entry& e : others)
        if (e.name == onScreen_) pinned += e.size;
    if (pinned + incoming > limit_) return false;
    std::sort(others.begin(), others.end(), [](const Entry& a, const Entry& b) { return a.lastOpened < b.lastOpened; });
    for (const Entry& e : others) {
        // Tested before each removal, so no more entries go than needed.
        if (used + incoming <= limit_) break;
        if (e.name == onScreen_) continue;
        Log::line("[BundleCache] Dropped the least recently opened bundle to stay within the limit (" +
                  std::to_string(e.size) + " bytes).");
        // The loop runs over a list read beforehand, so deleting files does not disturb it.
        remove(e.name, e.version);
        used -= e.size;
    }
    // Once all unpinned entries are gone, used equals pinned, which was found to fit above.
    return used + incoming <= limit_;
}

bool BundleCache::store(const std::string& entryName, int version, const std::vector<unsigned char>& bytes) {
    return store(entryName, version, bytes, {});
}

// Replaces an entry of the same name and version. A bundle too large for the limit is refused
// before anything is written, and an older copy of it stays in place.
bool BundleCache::store(const std::string& entryName, int version, const std::vector<unsigned char>& bytes,
                        const Validators& validators) {
    if (!makeRoom(entryName, version, bytes.size())) {
        Log::line("[BundleCache] A bundle of " + std::to_string(bytes.size()) + " bytes does not fit in the limit of " +
                  std::to_string(limit_) + " bytes; it is not kept.");
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    Entry e;
    e.name = entryName;
    e.version = version;
    e.size = bytes.size();
    e.digest = digestOf(bytes.data(), bytes.size());
    e.validators = validators;
    // One above every kept mark, so a new bundle is the last in line to be dropped.
    e.lastOpened = nextOpenedMark();
    // Both files are written aside first, so a full disk leaves the kept entry as it was. Then
    // the old record goes first: a crash between the renames leaves a bundle without a record,
    // which reads as damaged, never a record vouching for other bytes.
    std::string error;
    auto bundle = writeFileAside(fileFor(entryName, version),
                                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error);
    auto record = bundle ? writeFileAside(recordFor(entryName, version), recordText(e), &error) : std::nullopt;
    // The record is only attempted when the bundle was written, so this one test covers both
    // failures.
    if (!record) {
        if (bundle) std::filesystem::remove(*bundle, ec);
        Log::line("[BundleCache] " + error);
        return false;
    }
    std::filesystem::remove(recordFor(entryName, version), ec);
    // The record is moved only after the bundle is in place. If its move fails, the new bundle
    // stands without a record and the next open() removes it.
    if (!replaceWithFileAside(*bundle, fileFor(entryName, version), &error) ||
        !replaceWithFileAside(*record, recordFor(entryName, version), &error)) {
        std::filesystem::remove(*record, ec);
        Log::line("[BundleCache] " + error);
        return false;
    }
    return true;
}

// Returns the bytes as they are on disk, unchecked; open() is the call that verifies them.
std::optional<std::vector<unsigned char>> BundleCache::load(const std::string& entryName, int version) const {
    auto bytes = readPlainFile(fileFor(entryName, version));
    if (!bytes) return std::nullopt;
    return std::vector<unsigned char>(bytes->begin(), bytes->end());
}

// Reads the whole bundle, verifies it and marks it as the most recently opened. No bundle file
// gives nothing; a bundle that fails the check is deleted, so the caller has to obtain it again.
std::optional<std::vector<unsigned char>> BundleCache::open(const std::string& entryName, int version) {
    auto record = entry(entryName, version);
    auto bytes = load(entryName, version);
    if (!bytes) return std::nullopt;
    // The sizes are compared first, so a cut file is found without hashing it.
    if (!record || record->size != bytes->size() || record->digest != digestOf(bytes->data(), bytes->size())) {
        Log::line("[BundleCache] A kept bundle is damaged (cut or changed on disk); it is removed.");
        remove(entryName, version);
        return std::nullopt;
    }
    record->lastOpened = nextOpenedMark();
    // A failed write is only logged: the bytes are good, and the entry merely keeps its older
    // place in the dropping order.
    writeRecord(*record);
    return bytes;
}

void BundleCache::remove(const std::string& entryName, int version) {
    std::error_code ec;
    // The record goes first, as in store(): an interruption here leaves a bundle that reads as
    // damaged, not a record with nothing behind it. Files that do not exist are no error.
    std::filesystem::remove(recordFor(entryName, version), ec);
    std::filesystem::remove(fileFor(entryName, version), ec);
}

void BundleCache::removeAll() {
    std::error_code ec;
    // A folder that does not exist sets the error at once and the loop does not run. Advancing
    // overwrites the error of a removal, so one file that cannot be deleted does not end the walk.
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        auto ending = it->path().extension();
        if (ending == kBundleEnding || ending == kRecordEnding) std::filesystem::remove(it->path(), ec);
    }
}

std::optional<BundleCache::Entry> BundleCache::entry(const std::string& entryName, int version) const {
    return readRecord(recordFor(entryName, version));
}

// Lists what the records say, in no particular order, leaving out unreadable ones; whether each
// bundle file is still there is not looked at.
std::vector<BundleCache::Entry> BundleCache::entries() const {
    std::vector<Entry> out;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != kRecordEnding) continue;
        if (auto e = readRecord(it->path())) out.push_back(std::move(*e));
    }
    return out;
}

// Adds up the bundle files themselves, including any without a record, whereas makeRoom() counts
// the sizes given in records.
std::uint64_t BundleCache::usedBytes() const {
    std::uint64_t total = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != kBundleEnding) continue;
        // Kept apart from the loop's error, so a file whose size cannot be read is left out
        // without ending the count.
        std::error_code sizeError;
        auto size = std::filesystem::file_size(it->path(), sizeError);
        if (!sizeError) total += size;
    }
    return total;
}

// Changes nothing on disk, unlike open(). Without `full` only the size is compared, which finds a
// cut file but not altered bytes of the same length.
BundleCache::Integrity BundleCache::check(const std::string& entryName, int version, bool full) const {
    if (!isVersionCached(entryName, version)) return Integrity::Missing;
    auto record = entry(entryName, version);
    if (!record) return Integrity::Damaged;
    std::error_code ec;
    auto size = std::filesystem::file_size(fileFor(entryName, version), ec);
    if (ec || size != record->size) return Integrity::Damaged;
    // A file that cannot be read yields an empty optional, which differs from any digest and so
    // counts as damaged.
    if (full && digestOfFile(fileFor(entryName, version)) != record->digest) return Integrity::Damaged;
    return Integrity::Intact;
}

// Marks an entry as just opened without reading its bundle; with no readable record it does
// nothing.
void BundleCache::touch(const std::string& entryName, int version) {
    auto record = entry(entryName, version);
    if (!record) return;
    record->lastOpened = nextOpenedMark();
    writeRecord(*record);
}

}  // namespace engine
