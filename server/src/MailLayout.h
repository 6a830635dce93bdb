#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// The price-request mail layout: an HTML file in the data folder with placeholders written
// {{KEY}} for the fourteen keys the app posts. The file is read on each use so that it can be
// edited while the server runs; a default one is written when none is there.
class MailLayout {
public:
    static const std::array<const char*, 14>& keys();

    explicit MailLayout(std::filesystem::path file);

    std::string text() const;

    // Every value is HTML-escaped. "ITEMS" arrives as table rows made by the app; rows of that
    // exact form are rebuilt with their cells decoded and escaped again (so escaped and raw
    // cells read the same), anything else is escaped whole.
    std::string fill(const std::map<std::string, std::string>& values) const;

    static std::string itemRows(std::string_view items);
    // False when "ITEMS" is in the app's row form and a row's amount is not 1..2^31 - 1 (text in
    // any other form carries no amounts).
    static bool amountsInRange(std::string_view items);
    static std::string defaultLayout();

private:
    struct Row {
        std::string_view machine, label, amount;
    };
    // The rows of "ITEMS" in the app's form; empty when the text is not in that form.
    static std::optional<std::vector<Row>> rows(std::string_view items);

    std::filesystem::path file_;
};

}  // namespace server
