#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The app's log: one plain line per call, no levels. Every line goes to stderr, to the log
// file (once one is set) and into an in-memory history that tests and scripts read back.
// Main-thread use is the norm; the calls are still safe from another thread.
class Log {
public:
    using Sink = std::function<void(std::string_view line)>;

    static void line(std::string_view text);

    // Appends to this file from now on (created readable by the user alone). Only a plain file
    // of the user's own is taken: a symbolic link, a second name of another file, a FIFO or a
    // device is refused (false, with a line saying so), and nothing else's mode is changed.
    static bool setFile(const std::filesystem::path& path);
    static void closeFile();

    // Mirrors to stderr; tests switch it off to keep their output readable.
    static void setEcho(bool echo);

    static int addSink(Sink sink);
    static void removeSink(int id);

    // How many lines the history keeps (the oldest go first); 0 keeps none, as a long-running
    // server wants.
    static void setHistoryLimit(std::size_t lines);

    // Lines logged so far (the oldest are dropped past the limit).
    static std::vector<std::string> history();
    static std::size_t historySize();
    static bool contains(std::string_view fragment);
    static void clearHistory();
};

}  // namespace engine
