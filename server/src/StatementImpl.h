#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// One prepared statement of a store (SQLite or PostgreSQL); Statement is its face to the stores.
class StatementImpl {
public:
    virtual ~StatementImpl() = default;
    virtual void bindText(int index, std::string_view text) = 0;
    virtual void bindInteger(int index, std::int64_t value) = 0;
    // True while a row is ready; false once the statement has finished.
    virtual bool step() = 0;
    virtual std::string text(int column) const = 0;
    virtual std::int64_t integer(int column) const = 0;
};

}  // namespace server
