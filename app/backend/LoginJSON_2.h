#pragma once

#include <optional>
#include <string>

// The sign-in reply as the login scene reads it. Plain record.
struct LoginJSON_2 {
    std::optional<std::string> email;
    std::optional<std::string> password;
    std::optional<std::string> dealer_name;
    std::optional<std::string> dealer_phone_number;
    std::optional<std::string> access_token;
    std::optional<std::string> errors;

    // Throws JSONReadError when the reply is not a JSON object of this shape.
    static LoginJSON_2 parse(const std::string& json);
    std::string toJSONText() const;
};
