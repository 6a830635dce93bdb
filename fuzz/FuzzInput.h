#pragma once
// What every fuzz target does around its parser: a silent log (a target runs millions of inputs),
// the fuzzed bytes as text, and a scratch folder of its own for parsers that read files.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/core/Log.h"

namespace fuzz {

inline void quietLog() {
    static const bool quiet = (engine::Log::setEcho(false), engine::Log::setHistoryLimit(0), true);
    (void)quiet;
}

inline std::string text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// One folder per target and process, made on first use.
inline const std::filesystem::path& scratchFolder(const std::string& tag) {
    static const auto dir = [&] {
        auto d = std::filesystem::temp_directory_path() / ("pv-fuzz-" + tag + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

inline void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace fuzz
