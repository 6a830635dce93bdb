/*
 * Adds, lists and counts machines by account through a Database it only refers to, which must
 * therefore outlive it.
 */
#pragma once

#include "server/src/Database.h"
#include "server/src/Machine.h"

#include <cstdint>
#include <vector>

namespace server {

class Machines {
public:
    explicit Machines(Database& db);

    // Returns the id of the new row.
    std::int64_t add(std::int64_t accountId, const Machine& machine);
    // In the order they were added.
    std::vector<Machine> ofAccount(std::int64_t accountId);
    std::size_t countOfAccount(std::int64_t accountId);

private:
    Database& db_;
};

}  // namespace server
