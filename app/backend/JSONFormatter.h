#pragma once

#include "app/backend/JSON.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Reads and writes back-end documents by kind.
class JSONFormatter {
public:
    // Same names and values as the first four back-end call kinds.
    enum class JSON_DOCS : std::int32_t {
        Login = 0,
        AutoLogin = 1,
        Register = 2,
        GetMachineInfo = 3,
    };

    // One new record per kind, in ascending order. Nothing reads it afterwards.
    std::vector<std::pair<std::unique_ptr<JSON>, JSON_DOCS>> JSON_Docs;

    JSONFormatter();

    // A new record of the kind filled with serialize(data), as JSON text.
    std::string serializeJSON(JSON_DOCS doc, const std::vector<std::string>& data) const;
    // GetType(doc)->deserialize(json). Throws std::invalid_argument for a kind outside
    // JSON_DOCS, JSONReadError for a reply that cannot be read.
    static std::optional<std::string> deserializeJSON(JSON_DOCS doc, const std::string& json);
    std::string getDOCS(JSON_DOCS doc) const;
    void clearDoc(JSON_DOCS doc);
};
