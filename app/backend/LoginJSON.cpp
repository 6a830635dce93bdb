/*
 * Carries the sign-in fields to JSON text and picks the error text or token out of a reply, which
 * is parsed into a scratch record.
 */
#include "app/backend/LoginJSON.h"

#include "app/backend/JSONRecordIO.h"

void LoginJSON::serialize(const std::vector<std::string>& values) {
    email = values.at(0);
    password = values.at(1);
}

std::optional<std::string> LoginJSON::deserialize(const std::string& json) const {
    LoginJSON reply;
    JSONRecordIO::read(JSONRecordIO::parseObject(json), reply);
    return reply.errors ? reply.errors : reply.access_token;
}

std::string LoginJSON::toJSONText() const { return JSONRecordIO::write(*this).dump(); }
