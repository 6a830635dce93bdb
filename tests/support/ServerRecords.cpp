#include "tests/support/ServerRecords.h"

#include "tests/support/ServerDatabase.h"

#include <algorithm>

namespace testing_support {

std::vector<std::string> ServerRecords::basketRequests(const ServerProcess& server) {
    ServerDatabase db(server);
    if (!db.error().empty()) return {};
    auto bodies = db.column("SELECT body FROM basket_requests ORDER BY id");
    if (!bodies.empty() && bodies.front().rfind("error: ", 0) == 0) return {};
    return bodies;
}

std::vector<std::vector<std::string>> ServerRecords::savedAddresses(const ServerProcess& server) {
    std::vector<std::vector<std::string>> rows;
    ServerDatabase db(server);
    if (!db.error().empty()) return rows;
    // One column at a time, each in the accounts' order: the same rows on either store.
    for (const char* column : {"b_address", "b_postal", "b_city", "b_country", "b_email", "d_address", "d_postal", "d_city",
                               "d_country", "d_email"}) {
        auto values = db.column(std::string("SELECT ") + column + " FROM personal_information ORDER BY account_id");
        if (!values.empty() && values.front().rfind("error: ", 0) == 0) return {};
        if (rows.empty()) rows.resize(values.size());
        if (values.size() != rows.size()) return {};
        for (std::size_t i = 0; i < values.size(); ++i) rows[i].push_back(values[i]);
    }
    return rows;
}

std::vector<std::filesystem::path> ServerRecords::priceMails(const ServerProcess& server) {
    std::vector<std::filesystem::path> mails;
    const auto outbox = server.data() / "outbox";
    std::error_code ec;
    if (!std::filesystem::is_directory(outbox, ec)) return mails;
    for (const auto& e : std::filesystem::directory_iterator(outbox))
        if (e.path().filename().string().ends_with("-price-request.eml")) mails.push_back(e.path());
    std::sort(mails.begin(), mails.end());
    return mails;
}

}  // namespace testing_support
