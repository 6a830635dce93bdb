#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace server {

// Random tokens, token digests and password hashes (libsodium). Tokens are URL-safe Base64
// without padding, so they hold no "=" and fit a cookie value as they are. Only digests of
// tokens are stored; passwords are kept as argon2id hashes.
class Secrets {
public:
    // Must run once before any other call; throws when libsodium cannot start.
    static void initialise();

    static std::string randomToken(std::size_t bytes = 32);
    static std::string tokenDigest(std::string_view token);
    static std::string passwordHash(std::string_view password);
    static bool passwordMatches(const std::string& hash, std::string_view password);
    // A password that passes the registration rules (upper, lower, digit, 16+ characters).
    static std::string randomPassword();
};

}  // namespace server
