/*
 * Maps seven registration values, given by position, to named JSON members, and checks a reply for
 * its shape without keeping anything from it. Fields that were never set are written as null.
 */
#include "app/backend/RegisterJSON.h"

#include "app/backend/JSONRecordIO.h"

using IO = JSONRecordIO;

void RegisterJSON::serialize(const std::vector<std::string>& values) {
    // at throws std::out_of_range when fewer than seven values come in, and the fields before the
    // missing one are then already overwritten. Values after the seventh are ignored.
    name = values.at(0);
    email = values.at(1);
    password = values.at(2);
    password_confirmation = values.at(3);
    phone_number = values.at(4);
    company_id = values.at(5);
    role = values.at(6);
}

std::optional<std::string> RegisterJSON::deserialize(const std::string& json) const {
    // Read for its shape alone (a reply that is no such object throws); the caller needs no field.
    const nlohmann::json o = IO::parseObject(json);
    RegisterJSON reply;
    // Each of these reads can throw: a name sent as an object or array ends in JSONReadError,
    // while a missing one passes.
    reply.name = IO::text(o, "name");
    reply.email = IO::text(o, "email");
    reply.password = IO::text(o, "password");
    reply.password_confirmation = IO::text(o, "password_confirmation");
    reply.phone_number = IO::text(o, "phone_number");
    reply.company_id = IO::text(o, "company_id");
    reply.role = IO::text(o, "role");
    return std::string();
}

std::string RegisterJSON::toJSONText() const {
    const nlohmann::ordered_json o = {{"name", IO::value(name)},
                                      {"email", IO::value(email)},
                                      {"password", IO::value(password)},
                                      {"password_confirmation", IO::value(password_confirmation)},
                                      {"phone_number", IO::value(phone_number)},
                                      {"company_id", IO::value(company_id)},
                                      {"role", IO::value(role)}};
    return o.dump();
}
