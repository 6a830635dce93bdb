/*
 * Looks up a fresh record for the requested kind and lets its virtual methods do the conversion,
 * so no call leaves state behind for the next.
 */
#include "app/backend/JSONFormatter.h"

#include "app/backend/JSONFactory.h"

#include <stdexcept>

namespace {

// Turns the factory's nullptr into an exception, which lets both callers use the record unchecked.
std::unique_ptr<JSON> recordOf(JSONFormatter::JSON_DOCS doc) {
    std::unique_ptr<JSON> record = JSONFactory::GetType(doc);
    if (!record) {
        throw std::invalid_argument("[JSONFormatter] There is no document kind " +
                                    std::to_string(static_cast<std::int32_t>(doc)) + ".");
    }
    return record;
}

}  // namespace

JSONFormatter::JSONFormatter() {
    for (JSON_DOCS doc : {JSON_DOCS::Login, JSON_DOCS::AutoLogin, JSON_DOCS::Register, JSON_DOCS::GetMachineInfo}) {
        JSON_Docs.emplace_back(JSONFactory::GetType(doc), doc);
    }
}

std::string JSONFormatter::serializeJSON(JSON_DOCS doc, const std::vector<std::string>& data) const {
    std::unique_ptr<JSON> record = recordOf(doc);
    // Must run before toJSONText, which writes whatever the fields hold; if it throws, as
    // AutoLogin's does, no text is returned.
    record->serialize(data);
    return record->toJSONText();
}

std::optional<std::string> JSONFormatter::deserializeJSON(JSON_DOCS doc, const std::string& json) {
    return recordOf(doc)->deserialize(json);
}

std::string JSONFormatter::getDOCS(JSON_DOCS) const { return std::string(); }

void JSONFormatter::clearDoc(JSON_DOCS) {}
