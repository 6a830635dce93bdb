#pragma once

#include "server/src/Registration.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// Reads and checks the fourteen registration values. Each problem is one reply piece ending in
// "<br>"; the app shows a piece in its e-mail field exactly when the piece contains "email",
// so only e-mail problems name it.
class RegistrationForm {
public:
    static const std::array<const char*, 14>& keys();

    explicit RegistrationForm(const std::map<std::string, std::string>& values);

    const std::vector<std::string>& problems() const { return problems_; }
    const Registration& registration() const { return registration_; }

    static std::string takenEmailPiece();
    // Pieces of a reply are separated by "|".
    static std::string joinPieces(const std::vector<std::string>& pieces);

    static bool isValidEmail(std::string_view email);
    static bool isValidPassword(std::string_view password);

private:
    std::vector<std::string> problems_;
    Registration registration_;
};

}  // namespace server
