#pragma once

// Internal to app/backend: included by its .cpp files only, so nlohmann/json stays out of the
// headers that the rest of the app includes.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// How every record maps JSON members to its fields by exact key; each record reads and writes
// its own fields with these. Reading: members the record does not declare are ignored; absent
// or null gives nullopt, "" stays ""; a number or a boolean gives its JSON text (an id sent as
// 12 reads as "12"); an object or array where a text belongs is a JSONReadError. Writing:
// members in field order, nullopt as null.
class JSONRecordIO {
public:
    static nlohmann::json parseObject(const std::string& text);
    static std::optional<std::string> text(const nlohmann::json& object, const char* key);

    // The member, or nullptr when it is absent or null.
    static const nlohmann::json* member(const nlohmann::json& object, const char* key);
    // A field as written: its text, or null.
    static nlohmann::ordered_json value(const std::optional<std::string>& field);
};
