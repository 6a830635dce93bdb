/*
 * Starts child programs with standard output and error joined in one pipe, and collects what they
 * write. runProcess waits for a program to finish within a limit, while BackgroundProcess keeps
 * one running and reads its output when a caller waits for a line. Both start through spawn and
 * read through readSome, whose short waits let the callers check their deadlines.
 */
#include "tests/support/ChildProcess.h"

#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testing_support {
namespace {

// Returns the process id and sets readFd to the pipe's reading end, which the caller must close.
// On failure it returns -1 and leaves readFd alone.
int spawn(const std::vector<std::string>& argv, int& readFd, const std::vector<std::string>& extraEnvironment = {},
          const ChildLimits& limits = {}) {
    int pipeFds[2];
    // Close-on-exec keeps the pipe's original descriptors out of the new program; the copies made
    // by dup2 for 1 and 2 stay open. The parent closes its writing end too, or reading would never
    // reach the end of the output.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // Names are compared up to and including the "=", so an extra "PATH=/x" replaces
        // "PATH=/bin" but leaves "PATHEXT=..." alone.
        bool replaced = false;
        for (const auto& extra : extraEnvironment)
            replaced = replaced || entry.substr(0, entry.find('=') + 1) == extra.substr(0, extra.find('=') + 1);
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
    // These pointers refer to the strings in env, so they are taken once env is complete: adding
    // to it later could move the strings.
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (limits.fileSizeBytes >= 0) {
        // posix_spawn cannot set a limit; between fork and exec only async-signal-safe calls.
        const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // Soft and hard limit are equal, so an unprivileged child cannot raise its limit again.
        const rlimit size{static_cast<rlim_t>(limits.fileSizeBytes), static_cast<rlim_t>(limits.fileSizeBytes)};
        pid = ::fork();
        if (pid == 0) {
            ::dup2(pipeFds[1], 1);
            ::dup2(pipeFds[1], 2);
            if (devNull >= 0) ::dup2(devNull, 0);
            ::signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec: writes fail instead of killing
            ::setrlimit(RLIMIT_FSIZE, &size);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
        if (devNull >= 0) ::close(devNull);
        ::close(pipeFds[1]);
        if (pid < 0) {
            ::close(pipeFds[0]);
            return -1;
        }
        readFd = pipeFds[0];
        return pid;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    // With /dev/null as its input a child that reads gets end of file instead of waiting for the
    // terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return -1;
    }
    readFd = pipeFds[0];
    return pid;
}

// Reads what is there within the wait; false at the end of the output.
bool readSome(int fd, std::string& out, int waitMs) {
    pollfd p{fd, POLLIN, 0};
    // A wait without data also returns true: it means that more may come, not that something was
    // read.
    if (::poll(&p, 1, waitMs) <= 0) return true;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    out.append(buf, static_cast<std::size_t>(n));
    return true;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, std::chrono::seconds limit,
                         const std::vector<std::string>& extraEnvironment, const ChildLimits& limits) {
    ProcessResult r;
    int fd = -1;
    int pid = spawn(argv, fd, extraEnvironment, limits);
    if (pid < 0) {
        r.output = "could not start " + argv[0] + ": " + std::strerror(errno);
        return r;
    }
    auto deadline = std::chrono::steady_clock::now() + limit;
    // A wait lasts at most 100 ms, so the deadline is checked regularly even when the child is
    // silent.
    while (readSome(fd, r.output, 100)) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            break;
        }
    }
    ::close(fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal, as after the time limit, has no exit code and gives -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A failed start does not throw: pid_ becomes -1, running() is then false and stop() sends no
// signal.
BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv) { pid_ = spawn(argv, fd_); }

BackgroundProcess::~BackgroundProcess() { stop(); }

// Returns the first complete line containing the fragment, or an empty string at the time limit or
// the end of output. Text read stays in output_, so a line that came earlier is found again.
std::string BackgroundProcess::waitForLine(const std::string& fragment, std::chrono::seconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::size_t at = output_.find(fragment);
        if (at != std::string::npos) {
            // In "a\nport 80\n" the fragment "port" is at 2 and the line break before it at 1, so
            // the result starts at 2 and ends before 9: "port 80". Without a closing line break
            // the loop reads on.
            std::size_t begin = output_.rfind('\n', at);
            begin = begin == std::string::npos ? 0 : begin + 1;
            std::size_t end = output_.find('\n', at);
            if (end != std::string::npos) return output_.substr(begin, end - begin);
        }
        if (fd_ < 0 || !readSome(fd_, output_, 100)) break;
    }
    return {};
}

bool BackgroundProcess::running() const { return pid_ > 0 && ::kill(pid_, 0) == 0; }

// Ends the child without giving it a chance to clean up, then collects the output left in the
// pipe, which stop() does not do.
void BackgroundProcess::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Once the child has been waited for, its id may be given to another process, so it is
        // forgotten and later calls send no signal.
        pid_ = -1;
    }
    if (fd_ >= 0) {
        // Only the dead child held the pipe's other end, so its end comes at once.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (readSome(fd_, output_, 100) && std::chrono::steady_clock::now() < deadline) {}
        ::close(fd_);
        fd_ = -1;
    }
}

void BackgroundProcess::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // Gives the child up to 50 times 100 ms, about 5 seconds, to end after SIGTERM.
        for (int i = 0; i < 50 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Zero means still running. If the loop already collected the child, this call gives -1
        // and SIGKILL is not sent.
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

}  // namespace testing_support
