// The files a run keeps for the next one, each read from fuzzed bytes: the kept session (basket
// lines, amounts, the selected machine) and a kept bundle's record. Their numbers reach integer
// types, so this target runs under clang's float-cast-overflow check too (1e300 as an int).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/main/KeptSession.h"
#include "engine/assets/cache/BundleCache.h"
#include "engine/core/Log.h"

namespace {

std::filesystem::path folder() {
    static const auto dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("pv-fuzz-kept-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "bundle-cache");
        return d;
    }();
    return dir;
}

void write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (engine::Log::setEcho(false), engine::Log::setHistoryLimit(0), true);
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    (void)KeptSession::parse(bytes);

    // The record of the entry "e" version 1, so that it is read as that entry's own.
    static engine::BundleCache cache(folder() / "bundle-cache");
    const auto record = std::filesystem::path(cache.fileFor("e", 1)).replace_extension(".record");
    write(record, bytes);
    write(cache.fileFor("e", 1), "glTF");
    (void)cache.entries();
    (void)cache.check("e", 1, true);
    (void)cache.usedBytes();
    return 0;
}
