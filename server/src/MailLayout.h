#pragma once

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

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
    static std::string defaultLayout();

private:
    std::filesystem::path file_;
};

}  // namespace server
