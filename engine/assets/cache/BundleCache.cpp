/*
 * Keeps model bundles in a folder on disk and decides which of them stay. Storing makes room by
 * dropping the entries with the lowest opening marks, writes bundle and record aside, then moves
 * them into place. Opening reads both files back and hands out the bytes when size and digest
 * agree with the record, and otherwise removes the pair. No index is held in memory: each call
 * opens the folder again and reads what it needs from the files, so two caches on the same folder
 * see each other's entries. The limit, the on-screen name and the two flags belong to the object
 * and are not written to disk.
 */
#include "engine/assets/cache/BundleCache.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "engine/core/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/DataFileReader.h"
#include "engine/platform/StoredNumber.h"

namespace engine {
namespace {

// The two endings and the hash length are part of the names on disk; after a change to one of
// them, files stored earlier are no longer found or recognised.
constexpr const char* kBundleEnding = ".bundle";
constexpr const char* kRecordEnding = ".record";
constexpr std::size_t kNameHashBytes = 20;

// The shared cache is made on first use and replaced by setSharedFolder(), which destroys the
// earlier object; a reference taken from shared() before that must not be used afterwards.
std::unique_ptr<BundleCache>& sharedCache() {
    static std::unique_ptr<BundleCache> cache;
    return cache;
}

std::string hexOf(const unsigned char* hash, std::size_t size) {
    // sodium_bin2hex also writes a closing zero, so the buffer needs one extra character, dropped
    // again below: 20 bytes take a buffer of 41 and give 40 characters.
    std::string hex(size * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), hash, size);
    hex.pop_back();
    return hex;
}

// A descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // The source is set to -1 so that the descriptor is closed once, by its new owner.
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

// Whether `name` is one the cache gives its own files: the name's hash in hex, "-v", the
// version, and the bundle's or the record's ending. Nothing else in the folder is touched.
bool isOwnName(const std::string& name, const char* ending) {
    const std::size_t endingSize = std::strlen(ending);
    const std::size_t hexSize = kNameHashBytes * 2;
    // The length test comes first because it keeps the subtractions and positions below inside the
    // name, and it leaves at least one character for the version. With 40 hex digits, "-v" and
    // ".bundle", the shortest name that passes has 50 characters.
    if (name.size() <= hexSize + 2 + endingSize || name.compare(name.size() - endingSize, endingSize, ending) != 0)
        return false;
    for (std::size_t i = 0; i < hexSize; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    if (name.compare(hexSize, 2, "-v") != 0) return false;
    std::size_t i = hexSize + 2;
    const std::size_t digitsEnd = name.size() - endingSize;
    // nameFor() writes a negative version with its sign, as in "-v-1", so one minus is accepted; a
    // minus with no digit after it is refused by the next line.
    if (i < digitsEnd && name[i] == '-') ++i;
    if (i == digitsEnd) return false;
    for (; i < digitsEnd; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// The regular file `name` in the folder, not following a link; none for anything else.
std::optional<struct stat> regularFileAt(int folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return st;
}

// The names of the folder's entries (the folder's descriptor stays open).
std::vector<std::string> namesIn(int folder) {
    std::vector<std::string> names;
    // closedir() closes the descriptor the listing was opened on, so it gets a copy and the
    // caller's stays usable. The copy shares its reading position with the original: a second
    // listing through the same `folder` would go on where the first ended, which is why callers
    // open the folder afresh for each listing.
    const int copy = ::dup(folder);
    if (copy < 0) return names;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // The names are gathered before the caller acts on them, so removeAll() does not delete
        // entries while the folder is still being read.
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// The digest of a file read in pieces, so that checking a large bundle needs no copy of it.
std::optional<std::string> digestOfFile(int folder, const std::string& name, const std::filesystem::path& shown) {
    std::size_t size = 0;
    Descriptor fd(DataFileReader::openAt(folder, name, DataFileReader::Kind::Bundle, shown, &size));
    if (!fd) return std::nullopt;
    crypto_generichash_state state;
    unsigned char hash[crypto_generichash_BYTES];
    // Must use the same hash length and absence of a key as digestOf(): the length enters into
    // BLAKE2b itself, so a different one would give an unrelated digest and a full check would
    // call every bundle damaged.
    crypto_generichash_init(&state, nullptr, 0, sizeof hash);
    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        // A read interrupted by a signal is tried again; any other error gives no digest at all,
        // never the digest of the part read so far.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        crypto_generichash_update(&state, buffer.data(), static_cast<std::size_t>(n));
    }
    crypto_generichash_final(&state, hash, sizeof hash);
    return hexOf(hash, sizeof hash);
}

}  // namespace

int BundleCache::openFolder(bool create) const {
    // A folder given as a bare name has no parent path, so the current directory stands in for it.
    const std::filesystem::path parent = folder_.has_parent_path() ? folder_.parent_path() : std::filesystem::path(".");
    const std::string name = folder_.filename().string();
    if (create) {
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
    }
    // O_NOFOLLOW looks at the last part of a path alone. Opening the parent first and the folder
    // by name within it applies the refusal to the cache folder itself, while links further up the
    // path are still followed.
    Descriptor above(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!above) return -1;
    int fd = ::openat(above.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        // EEXIST means something appeared under that name since the first attempt; it is not an
        // error yet, as the open below decides whether it is a real folder.
        if (::mkdirat(above.get(), name.c_str(), 0700) != 0 && errno != EEXIST) {
            Log::line("[BundleCache] The cache folder " + folder_.string() + " could not be made: " + std::strerror(errno));
            return -1;
        }
        fd = ::openat(above.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    // Which of the two codes a link gives depends on the system, so both count as a refusal. The
    // flag is never reset, so one cache object logs this once however often it is called.
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR) && !refusedFolderLogged_) {
        // A link would let "Remove all" and the limit delete files in whatever folder it names.
        refusedFolderLogged_ = true;
        Log::line("[BundleCache] The cache folder " + folder_.string() +
                  " is a symbolic link or no folder: no bundle is kept, read or removed there.");
    }
    return fd;
}

BundleCache::BundleCache(std::filesystem::path folder) : folder_(std::move(folder)) {
    // sodium_init() returns 1 when the library is already running, so making further caches is no
    // error; a negative value alone means failure.
    if (sodium_init() < 0) Log::line("[BundleCache] libsodium could not start.");
}

BundleCache& BundleCache::shared() {
    if (!sharedCache()) sharedCache() = std::make_unique<BundleCache>(std::filesystem::temp_directory_path() / "PartsView-bundles");
    return *sharedCache();
}

void BundleCache::setSharedFolder(const std::filesystem::path& folder) {
    // The limit in force is carried over to the new object, which would otherwise start at the
    // default.
    std::uint64_t limit = sharedCache() ? sharedCache()->limit() : kDefaultLimit;
    sharedCache() = std::make_unique<BundleCache>(folder);
    sharedCache()->setLimit(limit);
    // A run killed while storing a bundle left its temporary file: unseen by the limit otherwise.
    Descriptor own(sharedCache()->openFolder(false));
    // The clean-up works by path, so it runs only after openFolder() has accepted the folder; a
    // link or a missing folder is left alone.
    if (own) removeLeftoverTemporaries(folder);
}

std::string BundleCache::digestOf(const unsigned char* data, std::size_t size) {
    unsigned char hash[crypto_generichash_BYTES];
    crypto_generichash(hash, sizeof hash, data, size, nullptr, 0);
    return hexOf(hash, sizeof hash);
}

// Version 3 gives 40 hex digits followed by "-v3.bundle" or "-v3.record". isOwnName() checks this
// same pattern, so the two must change together, or entries(), usedBytes() and removeAll() would
// pass over the files.
std::string BundleCache::nameFor(const std::string& entryName, int version, bool record) {
    unsigned char hash[kNameHashBytes];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(entryName.data()), entryName.size(), nullptr, 0);
    return hexOf(hash, sizeof hash) + "-v" + std::to_string(version) + (record ? kRecordEnding : kBundleEnding);
}

std::filesystem::path BundleCache::fileFor(const std::string& entryName, int version) const {
    return folder_ / nameFor(entryName, version, false);
}

std::filesystem::path BundleCache::recordFor(const std::string& entryName, int version) const {
    return folder_ / nameFor(entryName, version, true);
}

// Looks for the bundle file alone, so it is also true for a bundle that check() would call
// damaged.
bool BundleCache::isVersionCached(const std::string& entryName, int version) const {
    Descriptor folder(openFolder(false));
    return folder && regularFileAt(folder.get(), nameFor(entryName, version, false));
}

std::string BundleCache::recordText(const Entry& e) {
    // The keys must match those in readRecord(), which needs name, version, size and digest.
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
    // Opened without creating it, so a missing or refused folder ends the call before anything is
    // written.
    Descriptor folder(openFolder(false));
    if (!folder) return false;
    std::string error;
    if (!writeFileAtomically(recordFor(e.name, e.version), recordText(e), &error)) {
        Log::line("[BundleCache] " + error);
        return false;
    }
    return true;
}

// Gives none for a record that cannot be read, is not valid JSON, lacks a required field or holds
// one of the wrong type: the exceptions thrown for these end in the catch below. Callers thus see
// a damaged record as an absent one.
std::optional<BundleCache::Entry> BundleCache::readRecord(int folder, const std::string& name) const {
    auto text = DataFileReader::readAt(folder, name, DataFileReader::Kind::Record, folder_ / name);
    if (!text) return std::nullopt;
    try {
        nlohmann::json j = nlohmann::json::parse(*text);
        Entry e;
        e.name = j.at("name").get<std::string>();
        // Numbers out of range (1e300, -1) make the record damaged, not a wrapped value.
        auto version = storedInteger<int>(j.at("version"));
        auto size = storedInteger<std::uint64_t>(j.at("size"));
        if (!version || !size) return std::nullopt;
        e.version = *version;
        e.size = *size;
        e.digest = j.at("digest").get<std::string>();
        // The validators may be absent, unlike the fields fetched with at(), which throws when the
        // key is missing.
        e.validators.etag = j.value("etag", "");
        e.validators.lastModified = j.value("lastModified", "");
        e.lastOpened = storedInteger<std::uint64_t>(j, "lastOpened", 0);
        // A record copied beside another entry's bundle does not speak for it.
        if (nameFor(e.name, e.version, true) != name) return std::nullopt;
        return e;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A counter rather than a time, so the order does not depend on the device's clock. Marks 4, 9 and
// 7 give 10, and an empty cache gives 1. Every readable record is read to find it.
std::uint64_t BundleCache::nextOpenedMark() const {
    std::uint64_t latest = 0;
    for (const Entry& e : entries()) latest = std::max(latest, e.lastOpened);
    return latest + 1;
}

// With a limit of 100, A of 40 opened before B of 30, and 50 coming in, 120 would be needed: A
// goes, and the remaining 80 fit, so B stays. Were A on screen, A would be passed over and B
// dropped, leaving 90.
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
    // The on-screen mark is a name without a version, so every other version of that entry is kept
    // and counted here as well.
    for (const Entry& e : others)
        if (e.name == onScreen_) pinned += e.size;
    if (pinned + incoming > limit_) return false;
    std::sort(others.begin(), others.end(), [](const Entry& a, const Entry& b) { return a.lastOpened < b.lastOpened; });
    for (const Entry& e : others) {
        if (used + incoming <= limit_) break;
        if (e.name == onScreen_) continue;
        Log::line("[BundleCache] Dropped the least recently opened bundle to stay within the limit (" +
                  std::to_string(e.size) + " bytes).");
        remove(e.name, e.version);
        // Kept in step by hand with each removal, so the loop stops at the first point where the
        // bundle fits. At worst it falls to `pinned`, which was found to fit above.
        used -= e.size;
    }
    return used + incoming <= limit_;
}

bool BundleCache::store(const std::string& entryName, int version, const std::vector<unsigned char>& bytes) {
    // Empty validators replace those of an earlier record of the same entry and version.
    return store(entryName, version, bytes, {});
}

bool BundleCache::store(const std::string& entryName, int version, const std::vector<unsigned char>& bytes,
                        const Validators& validators) {
    // Cleared first, so that a failure for another reason does not report the want of room of an
    // earlier call.
    lastStoreLackedSpace_ = false;
    if (!makeRoom(entryName, version, bytes.size())) {
        lastStoreLackedSpace_ = true;
        Log::line("[BundleCache] A bundle of " + std::to_string(bytes.size()) + " bytes does not fit in the limit of " +
                  std::to_string(limit_) + " bytes; it is not kept.");
        return false;
    }
    Descriptor folder(openFolder(true));
    if (!folder) {
        Log::line("[BundleCache] The cache folder cannot be used; the bundle is not kept.");
        return false;
    }
    // Passed to the clean-up removals so that one that fails does not throw; its value is not
    // looked at.
    std::error_code ec;
    Entry e;
    e.name = entryName;
    e.version = version;
    e.size = bytes.size();
    e.digest = digestOf(bytes.data(), bytes.size());
    e.validators = validators;
    e.lastOpened = nextOpenedMark();
    // Both files are written aside first, so a full disk leaves the kept entry as it was. Then
    // the old record goes first: a crash between the renames leaves a bundle without a record,
    // which reads as damaged, never a record vouching for other bytes.
    std::string error;
    auto bundle = writeFileAside(fileFor(entryName, version),
                                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &error);
    auto record = bundle ? writeFileAside(recordFor(entryName, version), recordText(e), &error) : std::nullopt;
    // The record is tried only once the bundle has been written aside, so this one test covers the
    // failure of either.
    if (!record) {
        // errno is read before the removal and the logging below, either of which may change it.
        lastStoreLackedSpace_ = errno == ENOSPC || errno == EDQUOT || errno == EFBIG;
        if (bundle) std::filesystem::remove(*bundle, ec);
        Log::line("[BundleCache] " + error);
        return false;
    }
    ::unlinkat(folder.get(), nameFor(entryName, version, true).c_str(), 0);
    // The bundle goes first, and when that fails the record is not put in place, so no record
    // describes bytes that never arrived. The old record is already gone by then, so an old bundle
    // still there reads as damaged.
    if (!replaceWithFileAside(*bundle, fileFor(entryName, version), &error) ||
        !replaceWithFileAside(*record, recordFor(entryName, version), &error)) {
        std::filesystem::remove(*record, ec);
        Log::line("[BundleCache] " + error);
        return false;
    }
    return true;
}

std::optional<std::vector<unsigned char>> BundleCache::load(const std::string& entryName, int version) const {
    Descriptor folder(openFolder(false));
    if (!folder) return std::nullopt;
    auto bytes = DataFileReader::readAt(folder.get(), nameFor(entryName, version, false), DataFileReader::Kind::Bundle,
                                        fileFor(entryName, version));
    if (!bytes) return std::nullopt;
    return std::vector<unsigned char>(bytes->begin(), bytes->end());
}

std::optional<std::vector<unsigned char>> BundleCache::open(const std::string& entryName, int version) {
    auto record = entry(entryName, version);
    auto bytes = load(entryName, version);
    // A missing bundle ends here, before the damage test, so nothing is logged or removed for it.
    if (!bytes) return std::nullopt;
    // The sizes are compared before the digests, so a bundle that was cut short is refused without
    // hashing it.
    if (!record || record->size != bytes->size() || record->digest != digestOf(bytes->data(), bytes->size())) {
        Log::line("[BundleCache] A kept bundle is damaged (cut or changed on disk); it is removed.");
        remove(entryName, version);
        return std::nullopt;
    }
    record->lastOpened = nextOpenedMark();
    // The result is not looked at: if the record cannot be written, the verified bytes are still
    // returned and the entry merely keeps its earlier place in the order of dropping.
    writeRecord(*record);
    return bytes;
}

void BundleCache::remove(const std::string& entryName, int version) {
    Descriptor folder(openFolder(false));
    if (!folder) return;
    // The record goes first, as in store(): an interruption in between leaves a bundle without a
    // record, which reads as damaged, rather than a record that counts bytes no longer there.
    for (bool record : {true, false}) {
        const std::string name = nameFor(entryName, version, record);
        if (regularFileAt(folder.get(), name)) ::unlinkat(folder.get(), name.c_str(), 0);
    }
}

// Goes by file names and not by records, so bundles whose record is missing or unreadable are
// removed too. The on-screen mark gives no protection here.
void BundleCache::removeAll() {
    Descriptor folder(openFolder(false));
    if (!folder) return;
    for (const std::string& name : namesIn(folder.get())) {
        if (!isOwnName(name, kBundleEnding) && !isOwnName(name, kRecordEnding)) continue;
        if (regularFileAt(folder.get(), name)) ::unlinkat(folder.get(), name.c_str(), 0);
    }
}

std::optional<BundleCache::Entry> BundleCache::entry(const std::string& entryName, int version) const {
    Descriptor folder(openFolder(false));
    if (!folder) return std::nullopt;
    return readRecord(folder.get(), nameFor(entryName, version, true));
}

// Lists what the records say, in the folder's own order and not by opening. A record that cannot
// be read is left out, and a missing or refused folder gives an empty list.
std::vector<BundleCache::Entry> BundleCache::entries() const {
    std::vector<Entry> out;
    Descriptor folder(openFolder(false));
    if (!folder) return out;
    for (const std::string& name : namesIn(folder.get())) {
        if (!isOwnName(name, kRecordEnding)) continue;
        if (auto e = readRecord(folder.get(), name)) out.push_back(std::move(*e));
    }
    return out;
}

std::uint64_t BundleCache::usedBytes() const {
    std::uint64_t total = 0;
    Descriptor folder(openFolder(false));
    if (!folder) return total;
    for (const std::string& name : namesIn(folder.get())) {
        if (!isOwnName(name, kBundleEnding)) continue;
        // Takes the size from the file system, so a bundle without a readable record counts as
        // well; the records' own few bytes do not.
        if (auto st = regularFileAt(folder.get(), name)) total += static_cast<std::uint64_t>(st->st_size);
    }
    return total;
}

// The tests run from cheap to costly: a file of 400 bytes whose record says 1000 is damaged
// without being read. Nothing is removed or marked as opened, unlike in open().
BundleCache::Integrity BundleCache::check(const std::string& entryName, int version, bool full) const {
    Descriptor folder(openFolder(false));
    if (!folder) return Integrity::Missing;
    const std::string bundle = nameFor(entryName, version, false);
    auto st = regularFileAt(folder.get(), bundle);
    if (!st) return Integrity::Missing;
    auto record = readRecord(folder.get(), nameFor(entryName, version, true));
    if (!record) return Integrity::Damaged;
    if (static_cast<std::uint64_t>(st->st_size) != record->size) return Integrity::Damaged;
    // A file that cannot be read to its end gives no digest, which never equals the recorded one,
    // so it too counts as damaged.
    if (full && digestOfFile(folder.get(), bundle, folder_ / bundle) != record->digest) return Integrity::Damaged;
    return Integrity::Intact;
}

void BundleCache::touch(const std::string& entryName, int version) {
    auto record = entry(entryName, version);
    if (!record) return;
    // The record is read, changed in this one field and written back whole, so size, digest and
    // validators stay as they were. The bytes are not checked against it.
    record->lastOpened = nextOpenedMark();
    writeRecord(*record);
}

}  // namespace engine
