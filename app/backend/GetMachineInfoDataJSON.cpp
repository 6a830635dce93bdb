/*
 * Converts the machine-list reply between JSON text and a vector of records, leaving the fields of
 * each entry to GetMachineInfoJSON.
 */
#include "app/backend/GetMachineInfoDataJSON.h"

#include "app/backend/JSONReadError.h"
#include "app/backend/JSONRecordIO.h"

GetMachineInfoDataJSON GetMachineInfoDataJSON::parse(const std::string& json) {
    const nlohmann::json o = JSONRecordIO::parseObject(json);
    GetMachineInfoDataJSON record;
    const nlohmann::json* data = JSONRecordIO::member(o, "data");
    if (data == nullptr) return record;
    if (!data->is_array()) throw JSONReadError("[JSON] The member \"data\" is not a list.");
    for (const nlohmann::json& machine : *data) {
        // One bad entry fails the whole reply: the exception leaves before the record is returned,
        // so no caller gets a partial list.
        if (!machine.is_object()) throw JSONReadError("[JSON] An entry of \"data\" is not an object.");
        record.data.push_back(GetMachineInfoJSON::fromJSON(machine));
    }
    return record;
}

std::string GetMachineInfoDataJSON::toJSONText() const {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& machine : data) list.push_back(machine.toJSON());
    // The outer braces hold one pair that starts with a string, so the library builds an object,
    // not an array.
    const nlohmann::ordered_json o = {{"data", std::move(list)}};
    return o.dump();
}
