// The files a run keeps for the next one, each read from fuzzed bytes: the kept session (basket
// lines, amounts, the selected machine) and a kept bundle's record. Their numbers reach integer
// types, so this target runs under clang's float-cast-overflow check too (1e300 as an int).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "app/main/KeptSession.h"
#include "engine/assets/cache/BundleCache.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    const std::string bytes = fuzz::text(data, size);

    (void)KeptSession::parse(bytes);

    // The record of the entry "e" version 1, so that it is read as that entry's own.
    static engine::BundleCache cache = [] {
        const auto folder = fuzz::scratchFolder("kept") / "bundle-cache";
        std::filesystem::create_directories(folder);
        return engine::BundleCache(folder);
    }();
    const auto record = std::filesystem::path(cache.fileFor("e", 1)).replace_extension(".record");
    fuzz::writeFile(record, bytes);
    fuzz::writeFile(cache.fileFor("e", 1), "glTF");
    (void)cache.entries();
    (void)cache.check("e", 1, true);
    (void)cache.usedBytes();
    return 0;
}
