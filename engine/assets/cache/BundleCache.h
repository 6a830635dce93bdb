#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Downloaded model bundles kept for use without network, by entry name and version number.
// Entry names come from the back end, so they never become paths: each entry is stored under a
// name derived from a hash of the entry name, inside the cache folder only.
//
// Every entry is two files written atomically: the bundle, then a record beside it with the
// entry name, the bundle's size and content digest, the version text the back end sent for it
// (ETag or Last-Modified), and when it was last opened. A bundle without its record, or whose
// size or digest no longer matches the record, is damaged.
//
// The folder is never followed when it is a symbolic link, nor is any entry in it: the cache
// reads, writes and removes only regular files named as its own, inside the folder itself.
//
// The folder never holds more than the limit: storing drops the least recently opened entries
// first, never the one marked as on screen; a bundle that cannot fit is not kept.
class BundleCache {
public:
    // What the back end said identifies the stored bytes; empty when it said nothing.
    struct Validators {
        std::string etag;
        std::string lastModified;
    };

    struct Entry {
        std::string name;
        int version = 0;
        std::uint64_t size = 0;
        std::string digest;  // BLAKE2b-256 of the bytes, hex
        Validators validators;
        std::uint64_t lastOpened = 0;  // order of opening: larger is more recent
    };

    enum class Integrity { Missing, Intact, Damaged };

    static constexpr std::uint64_t kDefaultLimit = 2000ull * 1000 * 1000;

    explicit BundleCache(std::filesystem::path folder);

    // The app's cache, in the data folder of the running platform (set at start-up).
    static BundleCache& shared();
    static void setSharedFolder(const std::filesystem::path& folder);

    bool isVersionCached(const std::string& entryName, int version) const;
    bool store(const std::string& entryName, int version, const std::vector<unsigned char>& bytes);
    bool store(const std::string& entryName, int version, const std::vector<unsigned char>& bytes,
               const Validators& validators);
    // The stored bytes as they are on disk, unchecked.
    std::optional<std::vector<unsigned char>> load(const std::string& entryName, int version) const;
    // The stored bytes if they match their record; a damaged entry is removed. Counts as opening.
    std::optional<std::vector<unsigned char>> open(const std::string& entryName, int version);
    void remove(const std::string& entryName, int version);
    void removeAll();

    std::optional<Entry> entry(const std::string& entryName, int version) const;
    std::vector<Entry> entries() const;
    // The bytes of every kept bundle together.
    std::uint64_t usedBytes() const;

    // Quick: the record is there and the size matches. Full: the digest is read and compared too.
    Integrity check(const std::string& entryName, int version, bool full) const;
    // Marks the entry as opened now, for the least-recently-opened order.
    void touch(const std::string& entryName, int version);

    // Whether the last store() that failed did so for want of room: the limit, or a full disk
    // (or a file-size or quota limit of the system).
    bool lastStoreLackedSpace() const { return lastStoreLackedSpace_; }

    void setLimit(std::uint64_t bytes) { limit_ = bytes; }
    std::uint64_t limit() const { return limit_; }
    // The entry on screen is never dropped to make room; empty name for none.
    void setOnScreen(std::string entryName) { onScreen_ = std::move(entryName); }
    const std::string& onScreen() const { return onScreen_; }

    std::filesystem::path fileFor(const std::string& entryName, int version) const;
    // Another BundleCache on the same folder works on the same entries (a worker thread's own).
    const std::filesystem::path& folder() const { return folder_; }

    static std::string digestOf(const unsigned char* data, std::size_t size);

private:
    static std::string nameFor(const std::string& entryName, int version, bool record);
    std::filesystem::path recordFor(const std::string& entryName, int version) const;
    // The cache folder, opened without following a link (-1 when it is missing, is a link or
    // no folder: the first refusal is logged). Every file of the cache is reached through it.
    int openFolder(bool create) const;
    static std::string recordText(const Entry& e);
    bool writeRecord(const Entry& e) const;
    std::optional<Entry> readRecord(int folder, const std::string& name) const;
    std::uint64_t nextOpenedMark() const;
    bool makeRoom(const std::string& entryName, int version, std::uint64_t incoming);

    std::filesystem::path folder_;
    std::uint64_t limit_ = kDefaultLimit;
    std::string onScreen_;
    mutable bool refusedFolderLogged_ = false;
    bool lastStoreLackedSpace_ = false;
};

}  // namespace engine
