#pragma once

#include "app/backend/GetMachineInfoFilesJSON.h"
#include "app/backend/JSON.h"

#include <nlohmann/json_fwd.hpp>

#include <string_view>

struct GetMachineInfoDataJSON;

// One machine of the account in the machine-list reply.
class GetMachineInfoJSON : public JSON {
public:
    std::optional<std::string> id;  // decimal text, whether the back end sends a string or a number
    std::optional<std::string> name;
    std::optional<GetMachineInfoFilesJSON> files;
    std::optional<std::string> users;
    std::optional<std::string> created_at;
    std::optional<std::string> updated_at;

    // id = values[0], name = values[1].
    void serialize(const std::vector<std::string>& values) override;
    // The machine-list reply as the collapsed machine list text for this device's platform.
    std::optional<std::string> deserialize(const std::string& json) const override;
    std::string toJSONText() const override;

    // One entry of the reply's "data" (an object), and this machine written as one.
    static GetMachineInfoJSON fromJSON(const nlohmann::json& entry);
    nlohmann::ordered_json toJSON() const;
};
