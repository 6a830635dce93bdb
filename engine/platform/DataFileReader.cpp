/*
 * Opens a file relative to an already open folder, judges it by the open descriptor and reads it
 * up to a limit set by its kind. read() opens the parent folder and hands over to readAt(), which
 * gets a checked descriptor from openAt() and then loops to the end of the file. The kind picks
 * both the cap and the wording of a refusal. Nothing is kept between calls. Each function closes
 * what it opened, except that openAt() passes its descriptor to the caller, who must close it.
 */
#include "engine/platform/DataFileReader.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/DeviceMemory.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// Picks the largest unit that divides the size evenly, so the figure in the log is exact: 4096
// gives "4 KiB", while 1536 stays "1536 bytes".
std::string sizeText(std::size_t bytes) {
    if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}

// Returns an empty optional so that readAt() can log and return in one statement; openAt() ignores
// the result and returns -1 itself.
std::optional<std::string> refuse(const std::filesystem::path& shown, const std::string& reason, std::string* why) {
    Log::line("[DataFile] " + shown.string() + " is not read: " + reason + "; it counts as missing.");
    if (why) *why = shown.string() + " " + reason;
    return std::nullopt;
}

}  // namespace

std::size_t DataFileReader::capOf(Kind kind) {
    switch (kind) {
        case Kind::StoreValue:
            return std::size_t{1} << 20;
        case Kind::MachineList:
            // As many machines as the list reply may carry, each well within a reply's share.
            return std::size_t{64} << 20;
        case Kind::Session:
            // A basket larger than the basket request may carry could not be sent anyway.
            return std::size_t{16} << 20;
        case Kind::Record:
            return std::size_t{64} << 10;
        case Kind::Bundle:
            // The one cap not fixed here: DeviceMemory is asked on each call.
            return static_cast<std::size_t>(DeviceMemory::maxBundleBytes());
        case Kind::Settings:
            return std::size_t{64} << 10;
        case Kind::Key:
            return 4096;
    }
    // Reached only for a value outside the enumerators; a cap of zero then lets nothing but an
    // empty file through.
    return 0;
}

const char* DataFileReader::nameOf(Kind kind) {
    switch (kind) {
        case Kind::StoreValue: return "stored value";
        case Kind::MachineList: return "kept machine list";
        case Kind::Session: return "kept session";
        case Kind::Record: return "bundle record";
        case Kind::Bundle: return "kept bundle";
        case Kind::Settings: return "settings file";
        case Kind::Key: return "key file";
    }
    return "file";
}

int DataFileReader::openAt(int folderFd, const std::string& name, Kind kind, const std::filesystem::path& shownPath,
                           std::size_t* size, std::string* why) {
    // Non-blocking: opening a FIFO without a writer would otherwise wait for one.
    const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Copied at once, since later calls may overwrite errno.
        const int error = errno;
        if (error == ENOENT) {
            if (why) *why = shownPath.string() + " does not exist";
            return -1;
        }
        // With O_NOFOLLOW, a symbolic link as the last step makes openat fail with ELOOP, which
        // gets a reason of its own.
        refuse(shownPath, error == ELOOP ? "it is a symbolic link" : std::string("it cannot be opened (") + std::strerror(error) + ")",
               why);
        return -1;
    }
    struct stat st {};
    // Asked of the descriptor, not the path, so a file swapped in under the same name afterwards
    // cannot change the answer. The non-blocking open lets a FIFO get this far; here it is turned
    // away.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        refuse(shownPath, "it is not a regular file", why);
        return -1;
    }
    const std::size_t cap = capOf(kind);
    // The cap itself is still allowed: a key file of 4096 bytes passes, one of 4097 is refused.
    if (static_cast<std::uint64_t>(st.st_size) > cap) {
        ::close(fd);
        refuse(shownPath, "it holds " + std::to_string(st.st_size) + " bytes, more than a " + nameOf(kind) + " may (" +
                              sizeText(cap) + ")",
               why);
        return -1;
    }
    if (size) *size = static_cast<std::size_t>(st.st_size);
    return fd;
}

std::optional<std::string> DataFileReader::readAt(int folderFd, const std::string& name, Kind kind,
                                                  const std::filesystem::path& shownPath, std::string* why) {
    std::size_t size = 0;
    const int fd = openAt(folderFd, name, kind, shownPath, &size, why);
    if (fd < 0) return std::nullopt;
    const std::size_t cap = capOf(kind);
    std::string out;
    // The size is only a hint for the allocation, as the file may change after openAt() looked at
    // it; the loop below goes by what read() delivers.
    out.reserve(size);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal came before any byte was read; nothing is lost by asking again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            return refuse(shownPath, std::string("it cannot be read (") + std::strerror(error) + ")", why);
        }
        // Zero means the end of the file. The length is not compared with the earlier size, so a
        // file that shrank meanwhile is returned as it now is.
        if (n == 0) break;
        // A file still growing is read no further than its cap.
        if (out.size() + static_cast<std::size_t>(n) > cap) {
            ::close(fd);
            return refuse(shownPath, std::string("it grew past what a ") + nameOf(kind) + " may hold (" + sizeText(cap) + ")",
                          why);
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

std::optional<std::string> DataFileReader::read(const std::filesystem::path& path, Kind kind, std::string* why) {
    // A bare name such as "a.json" has no parent path and is looked up in the working folder.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    // Symbolic links in the folder part are followed here; only the file's own name is held to the
    // no-link rule, in openAt().
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        if (why) *why = path.string() + " does not exist";
        return std::nullopt;
    }
    auto text = readAt(dir, path.filename().string(), kind, path, why);
    ::close(dir);
    return text;
}

}  // namespace engine
