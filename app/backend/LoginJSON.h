#pragma once

#include "app/backend/JSON.h"

// Sign-in request and the reply of the sign-in and renewal calls, as the token is read from it.
class LoginJSON : public JSON {
public:
    std::optional<std::string> email;
    std::optional<std::string> password;
    std::optional<std::string> access_token;
    std::optional<std::string> errors;

    // email = values[0], password = values[1].
    void serialize(const std::vector<std::string>& values) override;
    // The reply's errors when present, else its access_token; none when both are absent.
    std::optional<std::string> deserialize(const std::string& json) const override;
    std::string toJSONText() const override;
};
