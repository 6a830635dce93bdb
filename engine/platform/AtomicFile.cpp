/*
 * Writes files by way of a temporary neighbour and a rename, and reads them back with a check of
 * type and size. A write passes through writeFileAside, which leaves a flushed file under a random
 * name, then replaceWithFileAside, which gives it the target's name. Both steps remove the
 * temporary file when they report a failed write or rename. removeLeftoverTemporaries recognises
 * the names writeFileAside makes, so the two must agree on the name's form.
 */
#include "engine/platform/AtomicFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {

// Reads errno, so it has to run before another system call can change it; callers that clean up
// first save errno and put it back.
bool fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno);
    return false;
}

constexpr const char* kAsideMark = ".tmp.";
constexpr std::size_t kAsideRandom = 6;  // mkstemp's XXXXXX

}  // namespace

std::optional<std::filesystem::path> writeFileAside(const std::filesystem::path& path, std::string_view bytes,
                                                    std::string* error, bool userOnly) {
    // Staying in the target's folder keeps both names on one file system, which rename needs.
    // mkostemp overwrites the X's in place, so tmpl holds the real name from then on.
    std::string tmpl = path.string() + kAsideMark + std::string(kAsideRandom, 'X');
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) {
        fail(error, "Could not create a temporary file beside " + path.string());
        return std::nullopt;
    }
    ::fchmod(fd, userOnly ? (S_IRUSR | S_IWUSR) : (S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH));
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    // write may take fewer bytes than asked: if 4 of 10 are taken, p moves on by 4 and the next
    // round offers the remaining 6. Empty input skips the loop and yields an empty file.
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            ::unlink(tmpl.c_str());
            errno = saved;
            fail(error, "Could not write " + path.string());
            return std::nullopt;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // The content has to be on disk before the caller may rename; otherwise a crash could leave
    // the new name on missing data.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int saved = errno;
        ::unlink(tmpl.c_str());
        errno = saved;
        fail(error, "Could not flush " + path.string());
        return std::nullopt;
    }
    return std::filesystem::path(tmpl);
}

bool replaceWithFileAside(const std::filesystem::path& aside, const std::filesystem::path& path, std::string* error) {
    // A failed rename also deletes the temporary file, so a caller cannot retry with the same one.
    if (::rename(aside.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(aside.c_str());
        errno = saved;
        return fail(error, "Could not replace " + path.string());
    }
    // The rename itself must reach the disk too.
    int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened does not turn the result into a failure, since the new
    // content is already in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string* error, bool userOnly) {
    auto aside = writeFileAside(path, bytes, error, userOnly);
    return aside && replaceWithFileAside(*aside, path, error);
}

void removeLeftoverTemporaries(const std::filesystem::path& folder) {
    std::error_code ec;
    // The error-code overloads do not throw: a missing folder simply ends the loop.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::size_t mark = name.rfind(kAsideMark);
        // Accepts only a non-empty name, the mark and exactly six characters:
        // "settings.json.tmp.Ab12Cd" has its mark at 13 and a length of 13 + 5 + 6 = 24.
        if (mark == std::string::npos || mark == 0 || name.size() != mark + std::strlen(kAsideMark) + kAsideRandom)
            continue;
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::error_code removeError;
        std::filesystem::remove(it->path(), removeError);
    }
}

std::optional<std::string> readPlainFile(const std::filesystem::path& path, std::string* error, std::size_t maxBytes) {
    // Non-blocking: opening a FIFO without a writer would otherwise wait for one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fail(error, "Could not open " + path.string());
        return std::nullopt;
    }
    struct stat st {};
    // Checks the opened descriptor rather than the path, so the file examined is the one read even
    // if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = path.string() + " is not a plain file";
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        if (error) *error = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
        return std::nullopt;
    }
    std::string out;
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            fail(error, "Could not read " + path.string());
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        // Counted again while reading, because a file can grow after fstat or report a size that
        // differs from what it delivers.
        if (out.size() > maxBytes) {
            ::close(fd);
            if (error) *error = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
            return std::nullopt;
        }
    }
    ::close(fd);
    return out;
}

}  // namespace engine
