#pragma once

#include "server/src/Database.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace server {

// The two saved addresses of an account (billing and delivery, five texts each).
class PersonalInformation {
public:
    // The form keys, in the order the values are kept.
    static const std::array<const char*, 10>& keys();
    using Values = std::array<std::string, 10>;

    explicit PersonalInformation(Database& db);

    void save(std::int64_t accountId, const Values& values);
    std::optional<Values> load(std::int64_t accountId);

    // The reply text: billing e-mail, address, postal, city, country, then the same for delivery,
    // separated by "|". A "|" inside a value becomes "/" so that no value shifts the others.
    static std::string replyText(const Values& values);

private:
    Database& db_;
};

}  // namespace server
