/*
 * Judges a reply by its shape alone, parsing without exceptions so that broken JSON simply gives
 * false.
 */
#include "app/machines/MachineListReply.h"

#include <nlohmann/json.hpp>

bool MachineListReply::isMachineList(const std::string& json) {
    const auto doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    const auto data = doc.find("data");
    return data != doc.end() && data->is_array();
}
