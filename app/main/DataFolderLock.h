#pragma once

#include <filesystem>
#include <string>

// The one running app that owns a data folder: an exclusive flock on ".lock" in it, held for
// the process's life (the system lets go of it when the process ends, however it ends). Two
// instances on one folder would renew the same sign-in and sign each other out, and write the
// same files.
class DataFolderLock {
public:
    static constexpr const char* kFileName = ".lock";

    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Unavailable: a read-only folder without a lock file; the app runs on it unlocked.
    enum class Result { Taken, HeldElsewhere, Unavailable, Failed };
    // Takes the lock without waiting; on Unavailable or Failed, `error` says why.
    Result take(const std::filesystem::path& folder, std::string* error = nullptr);

private:
    int fd_ = -1;
};
