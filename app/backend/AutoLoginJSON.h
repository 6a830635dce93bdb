#pragma once

#include "app/backend/JSON.h"

// Renewal document. No flow of the app fills it; reading a reply only checks its shape.
class AutoLoginJSON : public JSON {
public:
    std::optional<std::string> token;
    std::optional<std::string> password;

    // Not implemented: throws std::logic_error.
    void serialize(const std::vector<std::string>& values) override;
    // Reads the reply (the result is dropped) and returns "a".
    std::optional<std::string> deserialize(const std::string& json) const override;
    std::string toJSONText() const override;
};
