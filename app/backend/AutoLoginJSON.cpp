#include "app/backend/AutoLoginJSON.h"

#include "app/backend/JSONRecordIO.h"

#include <stdexcept>

void AutoLoginJSON::serialize(const std::vector<std::string>&) {
    throw std::logic_error("The method or operation is not implemented.");
}

std::optional<std::string> AutoLoginJSON::deserialize(const std::string& json) const {
    // Read for its shape alone (a reply that is no such object throws); the caller needs no field.
    const nlohmann::json o = JSONRecordIO::parseObject(json);
    AutoLoginJSON reply;
    reply.token = JSONRecordIO::text(o, "token");
    reply.password = JSONRecordIO::text(o, "password");
    return std::string("a");
}

std::string AutoLoginJSON::toJSONText() const {
    const nlohmann::ordered_json o = {{"token", JSONRecordIO::value(token)}, {"password", JSONRecordIO::value(password)}};
    return o.dump();
}
