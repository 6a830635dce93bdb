#pragma once

#include "server/src/StatementImpl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace server {

// One prepared statement. Every value reaches SQL through a bind, never through the text; "?"
// marks a parameter on every store. Errors throw std::runtime_error with the store's message
// (which never holds bound values); a store that cannot be reached throws StoreUnavailable.
class Statement {
public:
    explicit Statement(std::unique_ptr<StatementImpl> impl);

    // Indexes start at 1.
    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, std::int64_t value);

    // True while a row is ready; false once the statement has finished.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    // Runs an "INSERT ... RETURNING id" and gives the id.
    std::int64_t insertedId();

    std::string text(int column) const;
    std::int64_t integer(int column) const;

private:
    std::unique_ptr<StatementImpl> impl_;
};

}  // namespace server
