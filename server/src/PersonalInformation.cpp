/*
 * Keeps one row of ten texts per account and turns it into the app's reply. The values travel as a
 * plain array without names, so the order of the keys, of the columns in both statements and of
 * the indices in the reply must change together.
 */
#include "server/src/PersonalInformation.h"

#include <algorithm>
#include <ctime>

namespace server {

const std::array<const char*, 10>& PersonalInformation::keys() {
    static const std::array<const char*, 10> k = {"bAddress", "bPostal", "bCity", "bCountry", "bEmail",
                                                  "dAddress", "dPostal", "dCity", "dCountry", "dEmail"};
    return k;
}

PersonalInformation::PersonalInformation(Database& db) : db_(db) {}

// Inserts the account's row, or overwrites all ten values and the time if it has one; a partial
// update is not possible.
void PersonalInformation::save(std::int64_t accountId, const Values& v) {
    // Declared before the statement, so the lock is released only after the statement is
    // destroyed.
    auto lock = db_.lock();
    auto s = db_.prepare(
        "INSERT INTO personal_information (account_id, b_address, b_postal, b_city, b_country, b_email, d_address, "
        "d_postal, d_city, d_country, d_email, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT(account_id) DO UPDATE SET b_address = excluded.b_address, b_postal = excluded.b_postal, "
        "b_city = excluded.b_city, b_country = excluded.b_country, b_email = excluded.b_email, "
        "d_address = excluded.d_address, d_postal = excluded.d_postal, d_city = excluded.d_city, "
        "d_country = excluded.d_country, d_email = excluded.d_email, updated_at = excluded.updated_at");
    s.bind(1, accountId);
    // Parameters count from 1 and the account id has the first, so values 0 to 9 go to parameters
    // 2 to 11.
    for (int i = 0; i < 10; ++i) s.bind(i + 2, v[static_cast<std::size_t>(i)]);
    s.bind(12, static_cast<std::int64_t>(std::time(nullptr)));
    s.run();
}

std::optional<PersonalInformation::Values> PersonalInformation::load(std::int64_t accountId) {
    auto lock = db_.lock();
    auto s = db_.prepare(
        "SELECT b_address, b_postal, b_city, b_country, b_email, d_address, d_postal, d_city, d_country, d_email "
        "FROM personal_information WHERE account_id = ?");
    s.bind(1, accountId);
    // No row means nothing was ever saved, which the caller can tell apart from ten empty texts.
    if (!s.step()) return std::nullopt;
    Values v;
    for (int i = 0; i < 10; ++i) v[static_cast<std::size_t>(i)] = s.text(i);
    return v;
}

std::string PersonalInformation::replyText(const Values& v) {
    // Stored order: address, postal, city, country, e-mail; the reply leads each group with the e-mail.
    static constexpr std::size_t order[10] = {4, 0, 1, 2, 3, 9, 5, 6, 7, 8};
    std::string out;
    for (std::size_t i = 0; i < 10; ++i) {
        if (i) out += '|';
        // Works on a copy, so the stored value keeps its "|". Empty values still get their
        // separator: the reply has nine bars unless a value is changed here to add none.
        std::string piece = v[order[i]];
        std::replace(piece.begin(), piece.end(), '|', '/');
        out += piece;
    }
    return out;
}

}  // namespace server
