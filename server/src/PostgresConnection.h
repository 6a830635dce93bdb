#pragma once

#include "server/src/StoreConnection.h"

#include <string>

struct pg_conn;

namespace server {

// A PostgreSQL database that several instances share (libpq). A connection that breaks is made
// again at the next statement; until it is, statements throw StoreUnavailable.
class PostgresConnection : public StoreConnection {
public:
    // `url`: postgresql://user[:password]@host[:port]/database[?options], as libpq reads it.
    explicit PostgresConnection(const std::string& url);
    ~PostgresConnection() override;
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    Dialect dialect() const override { return Dialect::Postgres; }
    std::unique_ptr<StatementImpl> prepare(std::string_view sql) override;
    void execute(const char* fixedSql) override;
    void begin() override;
    void beginRelaxed() override;
    void finishRelaxed() override;
    std::string describe() const override { return description_; }

    // True when the server answers a trivial query now (the health check).
    bool reachable();

private:
    void ensureConnected();

    pg_conn* conn_ = nullptr;
    std::string description_;
    bool broken_ = false;
};

}  // namespace server
