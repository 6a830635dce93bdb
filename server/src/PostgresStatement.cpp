#include "server/src/PostgresStatement.h"

#include "server/src/StoreUnavailable.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace server {

PostgresStatement::PostgresStatement(pg_conn* conn, std::string_view sql, std::function<void()> failed)
    : conn_(conn), sql_(numberedParameters(sql)), failed_(std::move(failed)) {}

PostgresStatement::~PostgresStatement() {
    if (result_) PQclear(result_);
}

std::string PostgresStatement::numberedParameters(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int n = 0;
    for (char c : sql) {
        if (c == '?') {
            out += '$' + std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

void PostgresStatement::setParameter(int index, std::string value) {
    if (index < 1) throw std::runtime_error("[Database] bind failed: parameter index out of range");
    if (values_.size() < static_cast<std::size_t>(index)) values_.resize(static_cast<std::size_t>(index));
    values_[static_cast<std::size_t>(index - 1)] = std::move(value);
}

void PostgresStatement::bindText(int index, std::string_view text) {
    // Text parameters end at their first NUL on the wire: one inside would cut the value short.
    if (text.find('\0') != std::string_view::npos) throw std::runtime_error("[Database] bind failed: a text holds a NUL");
    setParameter(index, std::string(text));
}

void PostgresStatement::bindInteger(int index, std::int64_t value) {
    setParameter(index, std::to_string(value));
}

bool PostgresStatement::step() {
    if (!result_) {
        std::vector<const char*> values;
        values.reserve(values_.size());
        for (const auto& v : values_) values.push_back(v.c_str());
        result_ = PQexecParams(conn_, sql_.c_str(), static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                               nullptr, 0);
        const ExecStatusType status = result_ ? PQresultStatus(result_) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            std::string message = result_ ? PQresultErrorMessage(result_) : PQerrorMessage(conn_);
            while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
            if (PQstatus(conn_) != CONNECTION_OK) {
                if (failed_) failed_();
                throw StoreUnavailable("[Database] the database server is not reachable: " + message);
            }
            throw std::runtime_error("[Database] statement failed: " + message);
        }
        rows_ = PQntuples(result_);
    }
    return ++row_ < rows_;
}

std::string PostgresStatement::text(int column) const {
    if (!result_ || row_ < 0 || row_ >= rows_ || PQgetisnull(result_, row_, column)) return {};
    return std::string(PQgetvalue(result_, row_, column), static_cast<std::size_t>(PQgetlength(result_, row_, column)));
}

std::int64_t PostgresStatement::integer(int column) const {
    if (!result_ || row_ < 0 || row_ >= rows_ || PQgetisnull(result_, row_, column)) return 0;
    return std::strtoll(PQgetvalue(result_, row_, column), nullptr, 10);
}

}  // namespace server
