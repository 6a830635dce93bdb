#include "engine/core/Log.h"

#include <cstdio>
#include <deque>
#include <map>
#include <mutex>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {
namespace {


struct LogState {
    std::mutex mutex;
    std::deque<std::string> history;
    std::map<int, Log::Sink> sinks;
    int nextSink = 1;
    int file = -1;
    bool echo = true;
    std::size_t historyLimit = 200000;
};

LogState& state() {
    static LogState s;
    return s;
}

}  // namespace

void Log::line(std::string_view text) {
    LogState& s = state();
    std::vector<Sink> sinks;
    {
        std::lock_guard lock(s.mutex);
        if (s.historyLimit > 0) s.history.emplace_back(text);
        while (s.history.size() > s.historyLimit) s.history.pop_front();
        if (s.echo) {
            std::fwrite(text.data(), 1, text.size(), stderr);
            std::fputc('\n', stderr);
        }
        if (s.file >= 0) {
            std::string out(text);
            out += '\n';
            for (std::size_t done = 0; done < out.size();) {
                const ssize_t n = ::write(s.file, out.data() + done, out.size() - done);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;  // a full disk: the line still reached stderr and the history
                done += static_cast<std::size_t>(n);
            }
        }
        for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
    }
    // Outside the lock, so a sink may log or remove itself.
    for (auto& sink : sinks) sink(text);
}

bool Log::setFile(const std::filesystem::path& path) {
    std::string refused;
    {
        LogState& s = state();
        std::lock_guard lock(s.mutex);
        if (s.file >= 0) ::close(s.file);
        s.file = -1;
        // No link is followed and no FIFO waited on; what was opened is checked before use. Read
        // too, for the end of a line a killed run left.
        const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR);
        struct stat st {};
        if (fd < 0) {
            refused = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            refused = "it is not a plain file";
        } else if (st.st_uid != ::geteuid()) {
            refused = "it belongs to another user";
        } else if (st.st_nlink != 1) {
            refused = "it is a second name of another file";
        } else {
            ::fcntl(fd, F_SETFL, O_APPEND);
            ::fchmod(fd, S_IRUSR | S_IWUSR);  // the file itself, checked above: never a link's target
            // A run killed while writing a line may have left it cut: this run's lines start on
            // a line of their own.
            char last = '\n';
            if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') {
                [[maybe_unused]] const ssize_t n = ::write(fd, "\n", 1);  // a full disk: no harm
            }
            s.file = fd;
        }
        if (s.file < 0 && fd >= 0) ::close(fd);
    }
    if (refused.empty()) return true;
    line("[Log] Not writing the log to " + path.string() + ": " + refused + ".");
    return false;
}

void Log::closeFile() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file >= 0) ::close(s.file);
    s.file = -1;
}

void Log::setHistoryLimit(std::size_t lines) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.historyLimit = lines;
    while (s.history.size() > lines) s.history.pop_front();
}

void Log::setEcho(bool echo) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

int Log::addSink(Sink sink) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    int id = s.nextSink++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::removeSink(int id) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.erase(id);
}

std::vector<std::string> Log::history() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return {s.history.begin(), s.history.end()};
}

std::size_t Log::historySize() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    return s.history.size();
}

bool Log::contains(std::string_view fragment) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    for (const auto& l : s.history)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

void Log::clearHistory() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.history.clear();
}

}  // namespace engine
