#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

namespace testing_support {

// Debian's nginx as a plain static file server over TLS on 127.0.0.1 and a free port, with its
// own configuration, temp and log folders. Run as root, it drops to the unprivileged user
// "nobody" before nginx starts, so the master itself never holds root (no "user" directive).
//
// Files put under root() are served as they are, with nginx's own ETag and Last-Modified:
//   /FILE         ETag and Last-Modified (nginx's defaults)
//   /dated/FILE   the same file with Last-Modified alone ("etag off")
class NginxProcess {
public:
    // The TLS identity to serve with (PEM files; copied, so nginx can read them as its user).
    NginxProcess(const std::filesystem::path& certFile, const std::filesystem::path& keyFile);
    ~NginxProcess();
    NginxProcess(const NginxProcess&) = delete;
    NginxProcess& operator=(const NginxProcess&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
    // What nginx wrote to its error log (start-up failures land here).
    std::string errorLog() const;
    // Makes a file written under root() (and its folders) readable to nginx's user.
    void publish(const std::filesystem::path& file) const;

private:
    bool start();
    void stop();

    std::filesystem::path dir_;
    std::filesystem::path root_;
    pid_t pid_ = -1;
    int port_ = 0;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

}  // namespace testing_support
