#include "app/main/DataFolderLock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

DataFolderLock::Result DataFolderLock::take(const std::filesystem::path& folder, std::string* error) {
    const std::filesystem::path file = folder / kFileName;
    // Not followed if it is a link: the lock is a file of the folder's own. Its content is
    // never read or written, so a second start changes nothing in the folder.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    // On a read-only folder an existing lock is still taken through a read-only descriptor;
    // without one nothing can write the folder, so there is nothing two apps could spoil.
    if (fd < 0 && (errno == EROFS || errno == EACCES)) {
        fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) {
            if (error) *error = "the data folder is read-only and holds no lock";
            return Result::Unavailable;
        }
    }
    if (fd < 0) {
        if (error) *error = "the lock " + file.string() + " could not be opened: " + std::strerror(errno);
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) return Result::HeldElsewhere;
        if (error) *error = "the lock " + file.string() + " could not be taken: " + std::strerror(why);
        return Result::Failed;
    }
    fd_ = fd;
    return Result::Taken;
}
