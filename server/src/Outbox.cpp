/*
 * Writes each mail as its own ".eml" file and can list the files of such a folder. A mail is first
 * written in full under a hidden temporary name, flushed, and then renamed, so a reader sees
 * either the complete file or none. The listing relies on the same naming and skips hidden files.
 * The constructor prepares the folder and removes leftovers, so it must run before another writer
 * uses the same folder.
 */
#include "server/src/Outbox.h"

#include "server/src/Secrets.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>

namespace server {

Outbox::Outbox(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    // Replaces the mode outright, so a folder that already existed with wider access is also
    // narrowed to its owner.
    std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    // A ".tmp" left by a write that never reached its rename was never answered for: drop it.
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > 5 && name.front() == '.' && name.ends_with(".tmp")) std::filesystem::remove(entry.path());
    }
}

Outbox::Written Outbox::put(std::string_view kind, const std::string& body) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &tm);
    char serial[16];
    std::snprintf(serial, sizeof serial, "%06u", ++counter_);
    // UTC time, process id and a counter together keep names apart, both between mails of the same
    // second and between processes running at once on this host.
    std::string name = std::string(stamp) + "-" + std::to_string(::getpid()) + "-" + serial + "-" + std::string(kind);
    auto finalPath = folder_ / (name + ".eml");
    Written written;
    written.file = finalPath;
    // The random part belongs to the Message-ID alone and does not appear in the file name.
    written.messageId = "<" + name + "." + Secrets::randomToken(9) + "@partsview>";
    // The new header goes in front, so `body` must begin with its own header lines, not with the
    // text of the mail.
    written.text = "Message-ID: " + written.messageId + "\r\n" + body;
    const std::string& mail = written.text;
    auto tempPath = folder_ / ("." + name + ".tmp");

    // O_EXCL makes an existing file of this name an error instead of overwriting it; mode 0600
    // limits access to the owner from the start.
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("[Outbox] cannot create " + tempPath.string() + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < mail.size()) {
        // write() may take fewer bytes than offered, so the loop continues from `done`; an
        // interrupted call is simply repeated.
        ssize_t n = ::write(fd, mail.data() + done, mail.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            ::unlink(tempPath.c_str());
            throw std::runtime_error("[Outbox] cannot write " + tempPath.string());
        }
        done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    // Both names lie in the same folder, so the rename happens in one step on one file system. The
    // data was flushed beforehand, so the final name does not appear ahead of its contents.
    std::filesystem::rename(tempPath, finalPath);
    // The rename itself reaches the disk before the request is answered.
    if (int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return written;
}

std::vector<Outbox::Mail> Outbox::list(const std::filesystem::path& folder) {
    std::vector<Mail> mails;
    std::error_code ec;
    // A missing folder gives an empty list, not an exception.
    if (!std::filesystem::is_directory(folder, ec)) return mails;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const auto& path = entry.path();
        // Files still being written are hidden (".name.tmp").
        if (!entry.is_regular_file() || path.extension() != ".eml" || path.filename().string().front() == '.') continue;
        Mail mail;
        mail.file = path;
        std::ifstream in(path, std::ios::binary);
        std::string line;
        // Reads up to the first blank line, so a "To: " in the mail's text is not mistaken for a
        // header. Names must match in case, and a folded header yields its first line alone.
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) break;  // end of the headers
            if (line.rfind("To: ", 0) == 0) mail.to = line.substr(4);
            if (line.rfind("Subject: ", 0) == 0) mail.subject = line.substr(9);
            if (line.rfind("Message-ID: ", 0) == 0) mail.messageId = line.substr(12);
        }
        mails.push_back(std::move(mail));
    }
    // Directory order is unspecified. The names begin with the UTC stamp, so sorting by path puts
    // older seconds first.
    std::sort(mails.begin(), mails.end(), [](const Mail& a, const Mail& b) { return a.file < b.file; });
    return mails;
}

}  // namespace server
