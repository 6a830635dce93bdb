/*
 * Builds the HTML of a price-request mail from an editable layout file and the posted values.
 * Filling reads the layout anew, copies it piece by piece and replaces each known placeholder with
 * escaped text. The item rows take their own path: they are parsed strictly into cells, then
 * written again with each cell escaped. The amount check uses the same parser, so both agree on
 * what counts as a row.
 */
#include "server/src/MailLayout.h"

#include "server/src/FieldText.h"
#include "server/src/HtmlText.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace server {

// These names must match the placeholders in the layout, odd spellings included, since fill()
// looks keys up by exact text.
const std::array<const char*, 14>& MailLayout::keys() {
    static const std::array<const char*, 14> k = {
        "emailToBilling", "emailToDelivery", "BILL_NAME", "BILL_ADRESS",   "BILL_PROVINCE", "BILL_CITY", "BILL_POSTAL",
        "SHIP_NAME",      "SHIP_ADRESS",     "SHIP_PROVINCE", "SHIP_CITY", "SHIP_POSTAL",   "ITEMS",     "MAIL_ORDERER"};
    return k;
}

MailLayout::MailLayout(std::filesystem::path file) : file_(std::move(file)) {
    // An existing file is left untouched, which preserves edits across restarts.
    if (std::filesystem::exists(file_)) return;
    std::ofstream out(file_, std::ios::binary);
    out << defaultLayout();
    // Also catches a failed open, because writing to an unopened stream sets its failure state.
    if (!out) throw std::runtime_error("[MailLayout] cannot write " + file_.string());
}

std::string MailLayout::text() const {
    std::ifstream in(file_, std::ios::binary);
    // An unreadable file gives an empty layout, and fill() then returns empty text instead of
    // throwing.
    if (!in) return {};
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string MailLayout::fill(const std::map<std::string, std::string>& values) const {
    std::string layout = text();
    std::string out;
    out.reserve(layout.size() * 2);
    // One pass over the layout: text put in is never scanned again for placeholders.
    std::size_t pos = 0;
    while (pos < layout.size()) {
        std::size_t open = layout.find("{{", pos);
        if (open == std::string::npos) break;
        std::size_t close = layout.find("}}", open + 2);
        // An opening without its closing braces ends the loop; the append after it copies that
        // tail unchanged.
        if (close == std::string::npos) break;
        out.append(layout, pos, open - pos);
        std::string key = layout.substr(open + 2, close - open - 2);
        auto it = values.find(key);
        if (it == values.end()) {
            // An unknown key stays in the output with its braces, so a misspelt placeholder
            // remains visible.
            out.append(layout, open, close + 2 - open);
        } else if (key == "ITEMS") {
            out += itemRows(it->second);
        } else {
            out += HtmlText::escape(it->second);
        }
        // Continues behind the closing braces in the layout, not in the output, so a value
        // containing "{{BILL_NAME}}" is not expanded.
        pos = close + 2;
    }
    out.append(layout, pos, std::string::npos);
    return out;
}

// Parses all or nothing: one deviation rejects the whole text. Empty input is valid and gives an
// empty list, which differs from nullopt. The returned views point into `items`, whose storage
// must outlive them.
std::optional<std::vector<MailLayout::Row>> MailLayout::rows(std::string_view items) {
    // Row form: <tr><td>MACHINE</td><td>LABEL</td><td align='right'> AMOUNT</td></tr>, back to back.
    static constexpr std::string_view kOpen = "<tr><td>";
    // This cannot match the start of the amount separator, which has a space after "<td" where
    // this has ">".
    static constexpr std::string_view kBetween = "</td><td>";
    static constexpr std::string_view kAmount = "</td><td align='right'> ";
    static constexpr std::string_view kClose = "</td></tr>";
    std::vector<Row> out;
    std::size_t pos = 0;
    while (pos < items.size()) {
        // With "<tr><td>M1</td><td>Bolt</td><td align='right'> 5</td></tr>" the machine starts at
        // 8, the label at 19 and the digits at 47; the closing tags begin at 48, so the next row
        // would start at 58.
        if (items.substr(pos, kOpen.size()) != kOpen) return std::nullopt;
        std::size_t machineStart = pos + kOpen.size();
        std::size_t between = items.find(kBetween, machineStart);
        if (between == std::string_view::npos) return std::nullopt;
        std::size_t labelStart = between + kBetween.size();
        std::size_t amount = items.find(kAmount, labelStart);
        if (amount == std::string_view::npos) return std::nullopt;
        std::size_t digitsStart = amount + kAmount.size();
        std::size_t digitsEnd = digitsStart;
        while (digitsEnd < items.size() && items[digitsEnd] >= '0' && items[digitsEnd] <= '9') ++digitsEnd;
        // At least one digit is required, and the closing tags must follow directly, so "5 pcs" or
        // "-5" rejects the text.
        if (digitsEnd == digitsStart || items.substr(digitsEnd, kClose.size()) != kClose) return std::nullopt;
        out.push_back({items.substr(machineStart, between - machineStart), items.substr(labelStart, amount - labelStart),
                       items.substr(digitsStart, digitsEnd - digitsStart)});
        pos = digitsEnd + kClose.size();
    }
    return out;
}

std::string MailLayout::itemRows(std::string_view items) {
    auto parsed = rows(items);
    // Text in another form loses its markup: its tags are shown as characters in the mail.
    if (!parsed) return HtmlText::escape(items);
    std::string out;
    for (const Row& row : *parsed) {
        // The app escapes its cells; older or other clients may not: both come out escaped once.
        out += "<tr><td>" + HtmlText::escapeCell(row.machine) + "</td><td>" + HtmlText::escapeCell(row.label) +
               "</td><td align='right'> ";
        // Needs no escaping, since rows() accepted nothing but the digits 0 to 9 here.
        out += row.amount;
        out += "</td></tr>";
    }
    return out;
}

bool MailLayout::amountsInRange(std::string_view items) {
    auto parsed = rows(items);
    if (!parsed) return true;
    for (const Row& row : *parsed)
        if (!FieldText::amountInRange(row.amount)) return false;
    return true;
}

std::string MailLayout::defaultLayout() {
    // The table header stands outside {{ITEMS}}, because the value supplies body rows alone.
    return R"(<!DOCTYPE html>
<html>
<head><meta charset="utf-8"><title>Price request</title></head>
<body>
<h1>Price request</h1>
<p>Requested by {{MAIL_ORDERER}}</p>
<h2>Billing address</h2>
<p>{{BILL_NAME}}<br>{{BILL_ADRESS}}<br>{{BILL_PROVINCE}} {{BILL_CITY}}<br>{{BILL_POSTAL}}<br>{{emailToBilling}}</p>
<h2>Delivery address</h2>
<p>{{SHIP_NAME}}<br>{{SHIP_ADRESS}}<br>{{SHIP_PROVINCE}} {{SHIP_CITY}}<br>{{SHIP_POSTAL}}<br>{{emailToDelivery}}</p>
<h2>Parts</h2>
<table>
<tr><th>Machine</th><th>Part</th><th align='right'>Amount</th></tr>
{{ITEMS}}
</table>
</body>
</html>
)";
}

}  // namespace server
