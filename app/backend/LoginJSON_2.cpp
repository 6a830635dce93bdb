/*
 * Turns a sign-in reply into a filled record and back into JSON text, with JSONRecordIO mapping
 * the fields.
 */
#include "app/backend/LoginJSON_2.h"

#include "app/backend/JSONRecordIO.h"

LoginJSON_2 LoginJSON_2::parse(const std::string& json) {
    LoginJSON_2 record;
    JSONRecordIO::read(JSONRecordIO::parseObject(json), record);
    return record;
}

std::string LoginJSON_2::toJSONText() const { return JSONRecordIO::write(*this).dump(); }
