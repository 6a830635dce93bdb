#pragma once

#include "server/src/StatementImpl.h"

#include <functional>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace server {

// A statement for PostgreSQL: its "?" become $1, $2, ...; the values travel apart from the text
// (PQexecParams). It runs at the first step(); the rows are then read from the result.
class PostgresStatement : public StatementImpl {
public:
    // `failed` is told when the connection broke, so that the connection can mend itself.
    PostgresStatement(pg_conn* conn, std::string_view sql, std::function<void()> failed);
    ~PostgresStatement() override;
    PostgresStatement(const PostgresStatement&) = delete;
    PostgresStatement& operator=(const PostgresStatement&) = delete;

    void bindText(int index, std::string_view text) override;
    void bindInteger(int index, std::int64_t value) override;
    bool step() override;
    std::string text(int column) const override;
    std::int64_t integer(int column) const override;

    // "?" marks become $1, $2, ... (our statements hold no "?" inside quotes).
    static std::string numberedParameters(std::string_view sql);

private:
    void setParameter(int index, std::string value);

    pg_conn* conn_;
    std::string sql_;
    std::function<void()> failed_;
    std::vector<std::string> values_;
    pg_result* result_ = nullptr;
    int row_ = -1;
    int rows_ = 0;
};

}  // namespace server
