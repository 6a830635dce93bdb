#pragma once

#include "app/backend/JSON.h"
#include "app/backend/JSONDocKind.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Reads and writes back-end documents by kind.
class JSONFormatter {
public:
    using JSON_DOCS = JSONDocKind;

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
