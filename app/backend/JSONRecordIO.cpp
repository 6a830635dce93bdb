/*
 * Maps JSON members to record fields and back, with one read and one write overload per record
 * type. A reply goes through parseObject first, then read, which fetches members through text and
 * descends into nested machines and files. Absent and null members both become nullopt, while a
 * wrong shape throws JSONReadError. Writing goes the other way and keeps the members in the order
 * listed.
 */
#include "app/backend/JSONRecordIO.h"

#include "app/backend/AutoLoginJSON.h"
#include "app/backend/GetMachineInfoDataJSON.h"
#include "app/backend/GetMachineInfoFilesJSON.h"
#include "app/backend/GetMachineInfoJSON.h"
#include "app/backend/JSONReadError.h"
#include "app/backend/LoginJSON.h"
#include "app/backend/LoginJSON_2.h"
#include "app/backend/RegisterJSON.h"

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Both branches are spelled as ordered_json because the conditional needs one common type; nullopt
// becomes null, "" stays "".
ordered_json value(const std::optional<std::string>& field) { return field ? ordered_json(*field) : ordered_json(nullptr); }

// The pointer refers into object, so it is usable only while that object lives unchanged.
const json* member(const json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

}  // namespace

json JSONRecordIO::parseObject(const std::string& text) {
    json parsed;
    // parse_error derives from json::exception, so its handler has to come first or the byte
    // position would be lost.
    try {
        parsed = json::parse(text);
    } catch (const json::parse_error& e) {
        // The parser's own message quotes the reply; give the position alone.
        throw JSONReadError("[JSON] The reply is not valid JSON (at byte " + std::to_string(e.byte) + ").");
    } catch (const json::exception&) {
        // A number too large for a double (out_of_range): the reply is as unreadable.
        throw JSONReadError("[JSON] The reply is not valid JSON (a number out of range).");
    }
    // Valid JSON such as [] or 5 stops here. Without this test, find would report every member as
    // absent and the reply would pass for an empty record.
    if (!parsed.is_object()) throw JSONReadError("[JSON] The reply is not a JSON object.");
    return parsed;
}

std::optional<std::string> JSONRecordIO::text(const json& object, const char* key) {
    const json* m = member(object, key);
    if (m == nullptr) return std::nullopt;
    if (m->is_string()) return m->get<std::string>();
    // Numbers and booleans become their JSON spelling, so 42 and "42" both read as 42, and true
    // reads as the text true.
    if (m->is_number() || m->is_boolean()) return m->dump();
    // Only arrays, objects and other non-scalar values get this far; the message names the key and
    // leaves the value out.
    throw JSONReadError(std::string("[JSON] The member \"") + key + "\" is not a text.");
}

// Each field is assigned even when its member is absent, so a reused record keeps no old value. A
// throw midway leaves the earlier fields already replaced.
void JSONRecordIO::read(const json& o, LoginJSON& r) {
    r.email = text(o, "email");
    r.password = text(o, "password");
    r.access_token = text(o, "access_token");
    r.errors = text(o, "errors");
}

void JSONRecordIO::read(const json& o, LoginJSON_2& r) {
    r.email = text(o, "email");
    r.password = text(o, "password");
    r.dealer_name = text(o, "dealer_name");
    r.dealer_phone_number = text(o, "dealer_phone_number");
    r.access_token = text(o, "access_token");
    r.errors = text(o, "errors");
}

void JSONRecordIO::read(const json& o, AutoLoginJSON& r) {
    r.token = text(o, "token");
    r.password = text(o, "password");
}

void JSONRecordIO::read(const json& o, RegisterJSON& r) {
    r.name = text(o, "name");
    r.email = text(o, "email");
    r.password = text(o, "password");
    r.password_confirmation = text(o, "password_confirmation");
    r.phone_number = text(o, "phone_number");
    r.company_id = text(o, "company_id");
    r.role = text(o, "role");
}

void JSONRecordIO::read(const json& o, GetMachineInfoFilesJSON& r) {
    r.general = text(o, "general");
    r.webgl = text(o, "webgl");
    r.ios = text(o, "ios");
    r.android = text(o, "android");
}

void JSONRecordIO::read(const json& o, GetMachineInfoJSON& r) {
    r.id = text(o, "id");
    r.name = text(o, "name");
    // Clears files from an earlier read, since the block below is skipped when the member is
    // absent or null.
    r.files.reset();
    if (const json* files = member(o, "files")) {
        if (!files->is_object()) throw JSONReadError("[JSON] The member \"files\" is not an object.");
        // The nested record is created empty and filled in place. An empty object thus gives files
        // present with four nullopt fields, unlike an absent member, which leaves files itself
        // nullopt.
        read(*files, r.files.emplace());
    }
    r.users = text(o, "users");
    r.created_at = text(o, "created_at");
    r.updated_at = text(o, "updated_at");
}

void JSONRecordIO::read(const json& o, GetMachineInfoDataJSON& r) {
    // Emptied before the early return, so a reply without data cannot leave old machines in the
    // list.
    r.data.clear();
    const json* data = member(o, "data");
    if (data == nullptr) return;
    if (!data->is_array()) throw JSONReadError("[JSON] The member \"data\" is not a list.");
    for (const json& machine : *data) {
        if (!machine.is_object()) throw JSONReadError("[JSON] An entry of \"data\" is not an object.");
        // Each machine is filled inside the vector. One bad entry throws and ends the whole read,
        // with the earlier entries still in r.data.
        read(machine, r.data.emplace_back());
    }
}

// A braced list whose items are all pairs starting with a string becomes a JSON object, here with
// four members.
ordered_json JSONRecordIO::write(const LoginJSON& r) {
    return {{"email", value(r.email)}, {"password", value(r.password)}, {"access_token", value(r.access_token)},
            {"errors", value(r.errors)}};
}

ordered_json JSONRecordIO::write(const LoginJSON_2& r) {
    return {{"email", value(r.email)},
            {"password", value(r.password)},
            {"dealer_name", value(r.dealer_name)},
            {"dealer_phone_number", value(r.dealer_phone_number)},
            {"access_token", value(r.access_token)},
            {"errors", value(r.errors)}};
}

ordered_json JSONRecordIO::write(const AutoLoginJSON& r) {
    return {{"token", value(r.token)}, {"password", value(r.password)}};
}

ordered_json JSONRecordIO::write(const RegisterJSON& r) {
    return {{"name", value(r.name)},
            {"email", value(r.email)},
            {"password", value(r.password)},
            {"password_confirmation", value(r.password_confirmation)},
            {"phone_number", value(r.phone_number)},
            {"company_id", value(r.company_id)},
            {"role", value(r.role)}};
}

ordered_json JSONRecordIO::write(const GetMachineInfoFilesJSON& r) {
    return {{"general", value(r.general)}, {"webgl", value(r.webgl)}, {"ios", value(r.ios)}, {"android", value(r.android)}};
}

// Missing files are written as null, not as an object of nulls, so reading the text back gives
// nullopt again.
ordered_json JSONRecordIO::write(const GetMachineInfoJSON& r) {
    return {{"id", value(r.id)},
            {"name", value(r.name)},
            {"files", r.files ? write(*r.files) : ordered_json(nullptr)},
            {"users", value(r.users)},
            {"created_at", value(r.created_at)},
            {"updated_at", value(r.updated_at)}};
}

ordered_json JSONRecordIO::write(const GetMachineInfoDataJSON& r) {
    // Started as an explicit array so that no machines give {"data":[]}; a default value would be
    // written as null.
    ordered_json data = ordered_json::array();
    for (const auto& machine : r.data) data.push_back(write(machine));
    return {{"data", std::move(data)}};
}
