#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace testing_support {

// Runs a program (never through a shell) and collects its exit status and output.
struct ProcessResult {
    int exitCode = -1;  // -1: killed after the time limit
    std::string output;  // stdout and stderr together
};

// Limits the child runs under. fileSizeBytes >= 0: no file it writes may grow past that size
// (RLIMIT_FSIZE, with SIGXFSZ ignored, so a write past it fails with EFBIG as on a full disk).
struct ChildLimits {
    long long fileSizeBytes = -1;
};

// extraEnvironment: "NAME=value" entries added to (or replacing in) this process's environment.
ProcessResult runProcess(const std::vector<std::string>& argv, std::chrono::seconds limit = std::chrono::seconds(120),
                         const std::vector<std::string>& extraEnvironment = {}, const ChildLimits& limits = {});

// A long-running child (a server): started at once, read line by line, stopped on destruction.
class BackgroundProcess {
public:
    explicit BackgroundProcess(const std::vector<std::string>& argv);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // Waits until a line of output contains the fragment; returns that line, or "" after the limit.
    std::string waitForLine(const std::string& fragment, std::chrono::seconds limit = std::chrono::seconds(30));
    const std::string& output() const { return output_; }
    bool running() const;
    void stop();
    // SIGKILL at once (no clean end, as a crash or the system's kill), then the rest of what it
    // wrote before it died is read into output().
    void kill();
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int fd_ = -1;
    std::string output_;
};

}  // namespace testing_support
