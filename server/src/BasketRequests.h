#pragma once

#include "server/src/Database.h"

#include <cstdint>
#include <string>

namespace server {

// Basket price requests as the app posted them (the JSON text, kept whole).
class BasketRequests {
public:
    explicit BasketRequests(Database& db);
    std::int64_t store(std::int64_t accountId, const std::string& body);

private:
    Database& db_;
};

}  // namespace server
