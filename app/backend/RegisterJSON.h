#pragma once

#include "app/backend/JSON.h"

// Registration document. No flow of the app sends it (registration posts a form).
class RegisterJSON : public JSON {
public:
    std::optional<std::string> name;
    std::optional<std::string> email;
    std::optional<std::string> password;
    std::optional<std::string> password_confirmation;
    std::optional<std::string> phone_number;
    std::optional<std::string> company_id;
    std::optional<std::string> role;

    // The seven fields from values[0] to values[6], in declaration order.
    void serialize(const std::vector<std::string>& values) override;
    // Reads the reply (the result is dropped) and returns "".
    std::optional<std::string> deserialize(const std::string& json) const override;
    std::string toJSONText() const override;
};
