// The files the app keeps, each read from fuzzed bytes: the settings file, the credential key
// file, and a credential value line decrypted with a fixed key.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/platform/FloatSettings.h"
#include "engine/platform/SecretStore.h"

namespace {

// The process id in the name keeps fuzzing processes that run side by side out of each other's
// files. The folder is made on the first call only.
std::filesystem::path folder() {
    static const auto dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("pv-fuzz-store-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

void write(const std::filesystem::path& p, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the caller opens it.
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The comma expression runs both log calls once, on the first input, and yields the true that
    // is stored.
    static const bool quiet = (engine::Log::setEcho(false), engine::Log::setHistoryLimit(0), true);
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    write(folder() / "settings.json", bytes);
    engine::FloatSettings settings(folder() / "settings.json");
    (void)settings.getFloat("zoomSpeed", 1.0f);

    write(folder() / "fuzzed-key", bytes);
    engine::SecretStore fromFuzzedKey(folder() / "fuzzed-key", false);
    (void)fromFuzzedKey.unprotect(fromFuzzedKey.protect("value"));

    // Built on the first input and reused after that, so here the input varies the protected value
    // and not the key.
    static engine::SecretStore fixed(folder() / "fixed-key", false);
    (void)fixed.unprotect(bytes);
    return 0;
}
