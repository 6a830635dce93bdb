// The files the app keeps, each read from fuzzed bytes: the settings file, the credential key
// file, and a credential value line decrypted with a fixed key.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/platform/FloatSettings.h"
#include "engine/platform/SecretStore.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    const std::string bytes = fuzz::text(data, size);

    fuzz::writeFile(fuzz::scratchFolder("store") / "settings.json", bytes);
    engine::FloatSettings settings(fuzz::scratchFolder("store") / "settings.json");
    (void)settings.getFloat("zoomSpeed", 1.0f);

    fuzz::writeFile(fuzz::scratchFolder("store") / "fuzzed-key", bytes);
    engine::SecretStore fromFuzzedKey(fuzz::scratchFolder("store") / "fuzzed-key", false);
    (void)fromFuzzedKey.unprotect(fromFuzzedKey.protect("value"));

    static engine::SecretStore fixed(fuzz::scratchFolder("store") / "fixed-key", false);
    (void)fixed.unprotect(bytes);
    return 0;
}
