/*
 * Reads and writes one machine of the list reply, and also serves as the record through which a
 * whole reply is read. The static reader and toJSON handle a single entry, while deserialize
 * parses the full document into separate records and has JSONFactory collapse them into text.
 */
#include "app/backend/GetMachineInfoJSON.h"

#include "app/backend/DeviceType.h"
#include "app/backend/GetMachineInfoDataJSON.h"
#include "app/backend/JSONFactory.h"
#include "app/backend/JSONReadError.h"
#include "app/backend/JSONRecordIO.h"

using IO = JSONRecordIO;

void GetMachineInfoJSON::serialize(const std::vector<std::string>& values) {
    id = values.at(0);
    name = values.at(1);
}

std::optional<std::string> GetMachineInfoJSON::deserialize(const std::string& json) const {
    // This object's own fields are neither read nor changed; the result depends only on the reply
    // and the platform.
    return JSONFactory::machineListText(GetMachineInfoDataJSON::parse(json), DeviceType::current());
}

std::string GetMachineInfoJSON::toJSONText() const { return toJSON().dump(); }

GetMachineInfoJSON GetMachineInfoJSON::fromJSON(const nlohmann::json& o) {
    GetMachineInfoJSON r;
    r.id = IO::text(o, "id");
    r.name = IO::text(o, "name");
    // Absent files stay nullopt, which the machine list later treats the same as a missing bundle
    // path.
    if (const nlohmann::json* files = IO::member(o, "files")) {
        if (!files->is_object()) throw JSONReadError("[JSON] The member \"files\" is not an object.");
        GetMachineInfoFilesJSON& f = r.files.emplace();
        f.general = IO::text(*files, "general");
        f.webgl = IO::text(*files, "webgl");
        f.ios = IO::text(*files, "ios");
        f.android = IO::text(*files, "android");
    }
    r.users = IO::text(o, "users");
    r.created_at = IO::text(o, "created_at");
    r.updated_at = IO::text(o, "updated_at");
    return r;
}

nlohmann::ordered_json GetMachineInfoJSON::toJSON() const {
    // Starts as null so that a machine without files is still written with a "files" member.
    nlohmann::ordered_json filesJSON = nullptr;
    if (files)
        filesJSON = {{"general", IO::value(files->general)},
                     {"webgl", IO::value(files->webgl)},
                     {"ios", IO::value(files->ios)},
                     {"android", IO::value(files->android)}};
    return {{"id", IO::value(id)},
            {"name", IO::value(name)},
            {"files", std::move(filesJSON)},
            {"users", IO::value(users)},
            {"created_at", IO::value(created_at)},
            {"updated_at", IO::value(updated_at)}};
}
