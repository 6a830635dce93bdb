#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Protects secrets at rest: a value is encrypted (libsodium secretbox) with a random key that the
// system key store (Secret Service through libsecret) holds for this app; where no key store
// answers, the key lives in a file readable by the user alone, and a log line says so.
class SecretStore {
public:
    // useSystemKeyStore false: always the key file (tests, headless runs without a session bus).
    SecretStore(std::filesystem::path keyFile, bool useSystemKeyStore);

    // One line of text (no line breaks) that holds the value encrypted.
    std::string protect(std::string_view plain);
    // The plain value, or none when the text was not made by protect with this key.
    std::optional<std::string> unprotect(std::string_view protectedText);
    static bool looksProtected(std::string_view text);

private:
    bool ensureKey();

    std::filesystem::path keyFile_;
    bool useSystemKeyStore_;
    std::vector<unsigned char> key_;
    std::string keySource_;
};

}  // namespace engine
