#include "engine/core/Log.h"

#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>

#include <sys/stat.h>

namespace engine {
namespace {


struct LogState {
    std::mutex mutex;
    std::deque<std::string> history;
    std::map<int, Log::Sink> sinks;
    int nextSink = 1;
    std::ofstream file;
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
        if (s.file.is_open()) {
            s.file << text << '\n';
            s.file.flush();
        }
        for (auto& [id, sink] : s.sinks) sinks.push_back(sink);
    }
    // Outside the lock, so a sink may log or remove itself.
    for (auto& sink : sinks) sink(text);
}

void Log::setFile(const std::filesystem::path& path) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file.is_open()) s.file.close();
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    s.file.open(path, std::ios::app);
    if (s.file.is_open()) ::chmod(path.c_str(), S_IRUSR | S_IWUSR);
}

void Log::closeFile() {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file.is_open()) s.file.close();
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
