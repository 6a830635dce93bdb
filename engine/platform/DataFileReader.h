#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace engine {

// The one way a file of the data folder is read. Such a file may have been put there by anyone
// with access to the folder, so it is opened without waiting (a FIFO would block for ever) and
// without following a symbolic link in its last step; it must be a regular file no larger than
// the cap of its kind, and no more than that is read. A refused file reads as missing: one log
// line names it and says why, and the caller goes on as it would without the file.
class DataFileReader {
public:
    enum class Kind {
        StoreValue,   // one value of the local store: a time stamp and a line of text
        MachineList,  // the machine list kept for use offline
        Session,      // what was in hand when the app was stopped in the background
        Record,       // a kept bundle's record
        Bundle,       // a kept model bundle
        Settings,     // the view settings
        Key,          // the key file of the secret store, the device id
    };

    // The most a file of this kind may hold.
    static std::size_t capOf(Kind kind);
    static const char* nameOf(Kind kind);

    // The whole file; none when it is missing (no log line) or refused (one log line, and the
    // reason in `why` when given).
    static std::optional<std::string> read(const std::filesystem::path& path, Kind kind, std::string* why = nullptr);
    // The same for `name` inside the folder open as `folderFd` (no path walk that could be
    // turned elsewhere between the check of the folder and the read). `shownPath` names it in
    // the log.
    static std::optional<std::string> readAt(int folderFd, const std::string& name, Kind kind,
                                             const std::filesystem::path& shownPath, std::string* why = nullptr);
    // Opens `name` in `folderFd` by the same rules and returns its descriptor and size, for a
    // reader that takes it in pieces (a bundle's digest); -1 when missing or refused (logged).
    static int openAt(int folderFd, const std::string& name, Kind kind, const std::filesystem::path& shownPath,
                      std::size_t* size, std::string* why = nullptr);
};

}  // namespace engine
