/*
 * Fills a sign-in request from positional values and reduces a reply to one string. Fields that
 * were never set are written as null, so the JSON text carries all four members.
 */
#include "app/backend/LoginJSON.h"

#include "app/backend/JSONRecordIO.h"

using IO = JSONRecordIO;

void LoginJSON::serialize(const std::vector<std::string>& values) {
    email = values.at(0);
    password = values.at(1);
}

std::optional<std::string> LoginJSON::deserialize(const std::string& json) const {
    const nlohmann::json o = IO::parseObject(json);
    // The reply goes into a local record, so the request's own fields stay as they were.
    LoginJSON reply;
    reply.email = IO::text(o, "email");
    reply.password = IO::text(o, "password");
    reply.access_token = IO::text(o, "access_token");
    reply.errors = IO::text(o, "errors");
    // An errors text that is present but empty still wins over the token.
    return reply.errors ? reply.errors : reply.access_token;
}

std::string LoginJSON::toJSONText() const {
    const nlohmann::ordered_json o = {{"email", IO::value(email)}, {"password", IO::value(password)},
                                      {"access_token", IO::value(access_token)}, {"errors", IO::value(errors)}};
    return o.dump();
}
