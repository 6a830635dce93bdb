/*
 * Turns a map of submitted form values into a Registration and a list of problems, all within the
 * constructor. It first walks the keys for missing, empty and overlong values, then looks closer
 * at the e-mail and the password, and last copies the values across. The copy happens even when
 * there are problems, so a caller must look at problems() before using registration().
 */
#include "server/src/RegistrationForm.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace server {
namespace {

constexpr std::size_t kMaxField = 255;
constexpr std::size_t kMaxPassword = 1024;

// Human names of the keys; none but the e-mail's contains "email".
const char* labelOf(std::string_view key) {
    if (key == "email") return "email";
    if (key == "confirmPassword") return "password confirmation";
    if (key == "MAC") return "device identifier";
    if (key == "os") return "operating system";
    return nullptr;
}

std::string label(const std::string& key) {
    // A null label means the key is shown as it is: "postcode" stays "postcode", while "MAC"
    // becomes "device identifier".
    const char* l = labelOf(key);
    return l ? l : key;
}

}  // namespace

// The order of the keys sets the order in which the constructor's first pass reports problems.
const std::array<const char*, 14>& RegistrationForm::keys() {
    static const std::array<const char*, 14> k = {"email",   "name",     "password", "confirmPassword", "company",
                                                  "newsletter", "phone", "address",  "postcode",        "country",
                                                  "city",    "os",       "model",    "MAC"};
    return k;
}

RegistrationForm::RegistrationForm(const std::map<std::string, std::string>& values) {
    static const std::vector<std::string> required = {"email",   "name",     "password", "confirmPassword",
                                                      "company", "address",  "postcode", "country", "city"};
    auto value = [&](const std::string& key) -> std::string {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    };
    for (const char* key : keys()) {
        std::string k = key;
        auto it = values.find(k);
        // A key must be present even when its value is optional: leaving out "phone" is a problem,
        // an empty "phone" is not.
        if (it == values.end()) {
            problems_.push_back("The " + label(k) + " field is missing.<br>");
            continue;
        }
        bool isRequired = std::find(required.begin(), required.end(), k) != required.end();
        if (isRequired && it->second.empty()) {
            problems_.push_back("The " + label(k) + " field is required.<br>");
            continue;
        }
        std::size_t limit = (k == "password" || k == "confirmPassword") ? kMaxPassword : kMaxField;
        if (it->second.size() > limit) {
            problems_.push_back("The " + label(k) + " may not be greater than " + std::to_string(limit) +
                                " characters.<br>");
        }
    }
    std::string email = value("email");
    // Missing, empty and overlong values have been reported above, so the format is checked only
    // on the rest and the e-mail gets one piece at most.
    if (!email.empty() && email.size() <= kMaxField && !isValidEmail(email)) {
        problems_.push_back("The email must be a valid email address.<br>");
    }
    std::string password = value("password");
    if (!password.empty() && password.size() <= kMaxPassword) {
        // The confirmation is compared only once the password itself passes. An absent
        // confirmation was already reported as missing, and count() keeps it from being called a
        // mismatch as well.
        if (!isValidPassword(password)) {
            problems_.push_back(
                "The password must be at least 8 characters long, with an upper-case letter, a lower-case letter "
                "and a digit, and no spaces.<br>");
        } else if (values.count("confirmPassword") && password != value("confirmPassword")) {
            problems_.push_back("The password confirmation does not match.<br>");
        }
    }

    registration_.email = email;
    registration_.name = value("name");
    registration_.password = password;
    registration_.company = value("company");
    // Exactly "1" subscribes; "true", "on" or an absent key leave this false.
    registration_.newsletter = value("newsletter") == "1";
    registration_.phone = value("phone");
    registration_.address = value("address");
    registration_.postcode = value("postcode");
    registration_.country = value("country");
    registration_.city = value("city");
    registration_.deviceOs = value("os");
    registration_.deviceModel = value("model");
    registration_.deviceId = value("MAC");
}

std::string RegistrationForm::takenEmailPiece() {
    return "The email has already been taken.<br>";
}

// Puts "|" before each piece but the first: {"a", "b"} gives "a|b" and an empty list gives "".
// Nothing is escaped, so a piece must not hold a "|" itself.
std::string RegistrationForm::joinPieces(const std::vector<std::string>& pieces) {
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i) out += '|';
        out += pieces[i];
    }
    return out;
}

bool RegistrationForm::isValidEmail(std::string_view email) {
    // A plain local part and a dotted host name; no white space, no "|" (the reply separator), no
    // characters that would need quoting in a mail header.
    static const std::regex pattern(
        R"(^[A-Za-z0-9.!#$%&'*+/=?^_`{}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)+$)");
    // Tested first, so that the regex never runs on more than 255 characters.
    if (email.size() > kMaxField) return false;
    return std::regex_match(email.begin(), email.end(), pattern);
}

bool RegistrationForm::isValidPassword(std::string_view password) {
    if (password.size() < 8) return false;
    bool digit = false, lower = false, upper = false;
    for (char c : password) {
        auto u = static_cast<unsigned char>(c);
        // std::isspace is undefined for most negative values, which a plain char can have for
        // non-ASCII bytes, hence the cast.
        if (std::isspace(u)) return false;
        // The ranges are ASCII only, so an accented letter counts as neither case. "Abcdefg1" just
        // passes, with 8 characters and one of each class.
        digit = digit || (c >= '0' && c <= '9');
        lower = lower || (c >= 'a' && c <= 'z');
        upper = upper || (c >= 'A' && c <= 'Z');
    }
    return digit && lower && upper;
}

}  // namespace server
