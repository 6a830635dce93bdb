#include "server/src/PostgresConnection.h"

#include "server/src/PostgresStatement.h"
#include "server/src/StoreUnavailable.h"

#include "engine/core/Log.h"

#include <libpq-fe.h>

#include <stdexcept>

namespace server {
namespace {

std::string trimmed(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message;
}

// Notices ("relation already exists, skipping") are not errors; they stay out of stderr.
void ignoreNotice(void*, const char*) {}

}  // namespace

PostgresConnection::PostgresConnection(const std::string& url) {
    conn_ = PQconnectdb(url.c_str());
    if (!conn_) throw std::runtime_error("[Database] cannot connect to the database server: out of memory");
    if (PQstatus(conn_) != CONNECTION_OK) {
        std::string message = trimmed(PQerrorMessage(conn_));
        PQfinish(conn_);
        conn_ = nullptr;
        // libpq's message names host and port, never the password.
        throw StoreUnavailable("[Database] cannot connect to the database server: " + message);
    }
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
    description_ = std::string("postgresql://") + PQhost(conn_) + ":" + PQport(conn_) + "/" + PQdb(conn_);
}

PostgresConnection::~PostgresConnection() {
    if (conn_) PQfinish(conn_);
}

void PostgresConnection::ensureConnected() {
    if (!broken_ && PQstatus(conn_) == CONNECTION_OK) return;
    PQreset(conn_);
    if (PQstatus(conn_) != CONNECTION_OK) {
        broken_ = true;
        throw StoreUnavailable("[Database] the database server is not reachable: " + trimmed(PQerrorMessage(conn_)));
    }
    PQsetNoticeProcessor(conn_, ignoreNotice, nullptr);
    if (broken_) engine::Log::line("[Database] connected to " + description_ + " again");
    broken_ = false;
}

std::unique_ptr<StatementImpl> PostgresConnection::prepare(std::string_view sql) {
    ensureConnected();
    return std::make_unique<PostgresStatement>(conn_, sql, [this] { broken_ = true; });
}

void PostgresConnection::execute(const char* fixedSql) {
    ensureConnected();
    PGresult* result = PQexec(conn_, fixedSql);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    std::string message = result ? PQresultErrorMessage(result) : PQerrorMessage(conn_);
    PQclear(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return;
    if (PQstatus(conn_) != CONNECTION_OK) {
        broken_ = true;
        throw StoreUnavailable("[Database] the database server is not reachable: " + trimmed(message));
    }
    throw std::runtime_error("[Database] " + trimmed(message));
}

void PostgresConnection::begin() {
    execute("BEGIN");
}

// PostgreSQL's asynchronous commit, for this transaction alone (SET LOCAL ends with it).
void PostgresConnection::beginRelaxed() {
    execute("BEGIN; SET LOCAL synchronous_commit = off");
}

void PostgresConnection::finishRelaxed() {}

bool PostgresConnection::reachable() {
    try {
        execute("SELECT 1");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace server
