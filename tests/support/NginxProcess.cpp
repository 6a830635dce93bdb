/*
 * Builds a private folder with a copied TLS identity and a generated configuration, forks nginx on
 * it and takes the start as done once the port accepts a connection. The constructor prepares the
 * folder once and repeats only start(), which picks a new port and writes the configuration anew
 * each time. The user and group chosen in the constructor serve both for the files' owner and for
 * the child's drop from root. pid_ is above zero only while there is a child still to be waited
 * for, and stop() relies on that.
 */
#include "tests/support/NginxProcess.h"

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace testing_support {
namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

// A port that was free a moment ago; nginx cannot report one it chose itself, so a start that
// loses the race is retried on another.
int freePort() {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    // Bound to port 0, the socket gets a free port from the system, and getsockname tells which; 0
    // is returned when either call fails.
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

// A bare TCP connect, closed again without a TLS handshake: it tells only that something listens.
bool accepts(int port) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

void copyFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    // Mode 0600 whatever the source had, since one of the copies is the private key.
    std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace

NginxProcess::NginxProcess(const std::filesystem::path& certFile, const std::filesystem::path& keyFile) {
    std::string pattern = (std::filesystem::temp_directory_path() / "partsview-nginx.XXXXXX").string();
    // mkdtemp writes the real name over the X's in the string's own buffer, so `pattern` holds the
    // folder's path afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make nginx's folder");
    dir_ = pattern;
    root_ = dir_ / "html";
    for (const char* sub : {"html", "conf", "logs", "tls", "temp"}) std::filesystem::create_directories(dir_ / sub);
    copyFile(certFile, dir_ / "tls" / "cert.pem");
    copyFile(keyFile, dir_ / "tls" / "key.pem");

    uid_ = ::geteuid();
    gid_ = ::getegid();
    if (uid_ == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody) throw std::runtime_error("running as root, but there is no user 'nobody' to run nginx as");
        uid_ = nobody->pw_uid;
        gid_ = nobody->pw_gid;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir_))
            if (::chown(e.path().c_str(), uid_, gid_) != 0) throw std::runtime_error("cannot hand " + e.path().string() + " to nobody");
        // The recursive walk above does not yield dir_ itself.
        if (::chown(dir_.c_str(), uid_, gid_) != 0) throw std::runtime_error("cannot hand nginx's folder to nobody");
    }
    for (int attempt = 0; attempt < 5; ++attempt)
        if (start()) return;
    // Read before the folder goes. The clean-up is done here because a constructor that throws
    // gets no destructor call.
    const std::string log = errorLog();
    std::filesystem::remove_all(dir_);
    throw std::runtime_error("nginx did not start: " + log);
}

NginxProcess::~NginxProcess() {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

bool NginxProcess::start() {
    port_ = freePort();
    const std::string d = dir_.string();
    std::ofstream conf(dir_ / "conf" / "nginx.conf", std::ios::trunc);
    // With "daemon off" nginx stays our direct child, so pid_ is the master's. The temp paths lie
    // in our folder, where the unprivileged user may write.
    conf << "daemon off;\n"
            "worker_processes 1;\n"
            "pid " << d << "/logs/nginx.pid;\n"
            "error_log " << d << "/logs/error.log warn;\n"
            "events { worker_connections 64; }\n"
            "http {\n"
            "  access_log off;\n"
            "  types { model/gltf-binary glb; }\n"
            "  default_type application/octet-stream;\n"
            "  client_body_temp_path " << d << "/temp/body;\n"
            "  proxy_temp_path " << d << "/temp/proxy;\n"
            "  fastcgi_temp_path " << d << "/temp/fastcgi;\n"
            "  uwsgi_temp_path " << d << "/temp/uwsgi;\n"
            "  scgi_temp_path " << d << "/temp/scgi;\n"
            "  server {\n"
            "    listen 127.0.0.1:" << port_ << " ssl;\n"
            "    ssl_certificate " << d << "/tls/cert.pem;\n"
            "    ssl_certificate_key " << d << "/tls/key.pem;\n"
            "    root " << root_.string() << ";\n"
            "    location /dated/ { alias " << root_.string() << "/; etag off; }\n"
            "  }\n"
            "}\n";
    conf.close();
    // This file is made after the constructor handed the folder over, so it needs its own chown; a
    // failure matters only as root.
    if (::chown((dir_ / "conf" / "nginx.conf").c_str(), uid_, gid_) != 0 && ::geteuid() == 0) return false;

    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::vector<std::string> args = {kNginx, "-p", d + "/", "-c", d + "/conf/nginx.conf", "-e", d + "/logs/error.log"};
    // These pointers lead into the strings of `args`, which must stay unchanged until execv.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const bool drop = ::geteuid() == 0;
    const uid_t uid = uid_;
    const gid_t gid = gid_;
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        // Groups first and the user last: once setuid has given up root, the other two calls would
        // be refused. _exit keeps the child from running the parent's exit handlers.
        if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30); std::chrono::steady_clock::now() < end;) {
        int status = 0;
        // A child that ended early, for instance because its port was taken, is reaped here; pid_
        // is cleared so that stop() cannot signal a number since given to another process.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        if (accepts(port_)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Still running but not listening after 30 seconds: it is ended before the next attempt
    // overwrites pid_.
    stop();
    return false;
}

void NginxProcess::stop() {
    // Also a guard for kill(), which takes -1 as every process it may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);  // nginx's fast shutdown: the master ends its workers, then itself
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

std::string NginxProcess::errorLog() const {
    // Without a log file the result is an empty string.
    std::ifstream in(dir_ / "logs" / "error.log");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void NginxProcess::publish(const std::filesystem::path& file) const {
    using std::filesystem::perms;
    std::filesystem::permissions(file, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    // For root()/a/b.glb this opens folder "a" and stops at root_. The paths are compared as
    // written, so `file` must be spelled starting with root().
    for (auto p = file.parent_path(); p != root_ && p.has_parent_path(); p = p.parent_path())
        std::filesystem::permissions(p, perms::owner_all | perms::group_read | perms::group_exec | perms::others_read | perms::others_exec);
}

}  // namespace testing_support
