/*
 * Reads what the server stored straight from its data folder: two queries on partsview.sqlite and
 * one listing of the outbox folder. The query methods open a read-only connection of their own and
 * close it before returning, so nothing is kept between calls. A database that does not open, or a
 * query that does not prepare, gives an empty list, which a caller cannot tell from a table
 * without rows.
 */
#include "tests/support/ServerRecords.h"

#include <sqlite3.h>

#include <algorithm>

namespace testing_support {

std::vector<std::string> ServerRecords::basketRequests(const ServerProcess& server) {
    std::vector<std::string> bodies;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((server.data() / "partsview.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT body FROM basket_requests ORDER BY id", -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW) bodies.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        }
        // Finalizing a null statement does nothing, so a failed prepare can share this path.
        sqlite3_finalize(s);
    }
    // SQLite wants the handle closed even when opening it failed.
    sqlite3_close(db);
    return bodies;
}

std::vector<std::vector<std::string>> ServerRecords::savedAddresses(const ServerProcess& server) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2((server.data() / "partsview.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT b_address, b_postal, b_city, b_country, b_email, d_address, d_postal, d_city, "
                               "d_country, d_email FROM personal_information ORDER BY account_id",
                               -1, &s, nullptr) == SQLITE_OK) {
            while (sqlite3_step(s) == SQLITE_ROW) {
                std::vector<std::string> row;
                // Ten is the number of columns selected above; the two must change together.
                for (int i = 0; i < 10; ++i) row.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
                rows.push_back(std::move(row));
            }
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return rows;
}

std::vector<std::filesystem::path> ServerRecords::priceMails(const ServerProcess& server) {
    std::vector<std::filesystem::path> mails;
    const auto outbox = server.data() / "outbox";
    // With the error code, a missing outbox gives an empty list instead of an exception.
    std::error_code ec;
    if (!std::filesystem::is_directory(outbox, ec)) return mails;
    for (const auto& e : std::filesystem::directory_iterator(outbox))
        if (e.path().filename().string().ends_with("-price-request.eml")) mails.push_back(e.path());
    // Directory iteration has no set order; sorting makes it follow the file names.
    std::sort(mails.begin(), mails.end());
    return mails;
}

}  // namespace testing_support
