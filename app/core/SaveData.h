#pragma once

#include <optional>
#include <string>

#include "engine/core/Component.h"

// The local file store: one small text file per value in the app's private data folder. Every
// write stamps the file with the local date and time on its first line; the value is the second.
// The credential files ("token.txt", "bearer.txt") keep their value line encrypted at rest; callers
// see plain values. A write replaces the file atomically.
class SaveData : public engine::Component {
public:
    static inline SaveData* SD = nullptr;

    std::string persistentPath;  // empty until this instance becomes the store

    void awake() override;
    void onDestroy() override;

    // Writes the file: time stamp line, then the value (none: an empty line). False on an I/O error.
    bool save(const std::string& fileName, const std::optional<std::string>& data);
    // The value line (or with readTimeStamp the time-stamp line); none when the file or the line is
    // missing, on an I/O error, or when a credential file cannot be decrypted.
    std::optional<std::string> read(const std::string& fileName, bool readTimeStamp);
    // Deletes the file; true also when it did not exist.
    bool delete_(const std::string& fileName);
    // Whether a file of a few KiB can be stored now (a probe written and removed): false, with
    // the system's reason, on a full or read-only data folder.
    bool canWrite(std::string* why = nullptr);

    // "dd/MM/yyyy HH:mm:ss" in local time.
    static std::string timeStamp();
    static bool isCredentialFile(const std::string& fileName);
};
