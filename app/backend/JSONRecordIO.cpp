/*
 * Turns reply text into a JSON object and moves single members between JSON and optional text
 * fields. A record's reader calls parseObject first and then text once per field, which looks the
 * key up through member; writers go the other way through value.
 */
#include "app/backend/JSONRecordIO.h"

#include "app/backend/JSONReadError.h"

using nlohmann::json;
using nlohmann::ordered_json;

ordered_json JSONRecordIO::value(const std::optional<std::string>& field) { return field ? ordered_json(*field) : ordered_json(nullptr); }

const json* JSONRecordIO::member(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    // Points into the object passed in, so it is valid only while that object lives unchanged.
    return &*it;
}

json JSONRecordIO::parseObject(const std::string& text) {
    json parsed;
    try {
        parsed = json::parse(text);
    } catch (const json::parse_error& e) {
        // The parser's own message quotes the reply; give the position alone.
        throw JSONReadError("[JSON] The reply is not valid JSON (at byte " + std::to_string(e.byte) + ").");
    } catch (const json::exception&) {
        // A number too large for a double (out_of_range): the reply is as unreadable.
        throw JSONReadError("[JSON] The reply is not valid JSON (a number out of range).");
    }
    // Valid JSON such as [] or null stops here. find on a non-object reports each key as absent,
    // so the reply would otherwise pass for an empty record.
    if (!parsed.is_object()) throw JSONReadError("[JSON] The reply is not a JSON object.");
    return parsed;
}

std::optional<std::string> JSONRecordIO::text(const json& object, const char* key) {
    const json* m = member(object, key);
    if (m == nullptr) return std::nullopt;
    if (m->is_string()) return m->get<std::string>();
    if (m->is_number() || m->is_boolean()) return m->dump();
    throw JSONReadError(std::string("[JSON] The member \"") + key + "\" is not a text.");
}
