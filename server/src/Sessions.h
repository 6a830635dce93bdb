#pragma once

#include "server/src/Clock.h"
#include "server/src/Database.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// Access tokens (bearer) and refresh tokens (cookie). A refresh token works once: renewal
// uses it up and hands out a new pair. Only token digests are stored.
class Sessions {
public:
    struct Tokens {
        std::string accessToken;
        std::string refreshToken;
    };
    struct Renewal {
        std::int64_t accountId = 0;
        Tokens tokens;
    };

    Sessions(Database& db, std::chrono::seconds accessLifetime, std::chrono::seconds refreshLifetime,
             Clock clock = systemClock());

    Tokens issue(std::int64_t accountId);
    // Empty for an unknown, expired or already used refresh token.
    std::optional<Renewal> renew(std::string_view refreshToken);

    std::optional<std::int64_t> accountOfAccessToken(std::string_view accessToken);
    // Only a refresh token that renewal would still accept identifies its account.
    std::optional<std::int64_t> accountOfRefreshToken(std::string_view refreshToken);

    std::chrono::seconds accessLifetime() const { return accessLifetime_; }
    std::chrono::seconds refreshLifetime() const { return refreshLifetime_; }

private:
    static constexpr int kTokensPerAccount = 10;  // sessions an account keeps (its devices)
    Tokens issueLocked(std::int64_t accountId);

    Database& db_;
    std::chrono::seconds accessLifetime_;
    std::chrono::seconds refreshLifetime_;
    Clock now_;
};

}  // namespace server
