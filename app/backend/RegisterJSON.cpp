/*
 * Fills the registration record from a list by position, writes it as JSON text and tests that a
 * reply can be read.
 */
#include "app/backend/RegisterJSON.h"

#include "app/backend/JSONRecordIO.h"

void RegisterJSON::serialize(const std::vector<std::string>& values) {
    name = values.at(0);
    email = values.at(1);
    password = values.at(2);
    password_confirmation = values.at(3);
    phone_number = values.at(4);
    company_id = values.at(5);
    role = values.at(6);
}

std::optional<std::string> RegisterJSON::deserialize(const std::string& json) const {
    RegisterJSON reply;
    // The only effect is the exception: an unreadable reply throws before "" is returned.
    JSONRecordIO::read(JSONRecordIO::parseObject(json), reply);
    return std::string();
}

std::string RegisterJSON::toJSONText() const { return JSONRecordIO::write(*this).dump(); }
