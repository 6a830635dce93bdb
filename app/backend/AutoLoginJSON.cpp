/*
 * Checks a renewal reply for shape by reading it into a throwaway record, and writes a record's
 * two fields as JSON text.
 */
#include "app/backend/AutoLoginJSON.h"

#include "app/backend/JSONRecordIO.h"

#include <stdexcept>

void AutoLoginJSON::serialize(const std::vector<std::string>&) {
    throw std::logic_error("The method or operation is not implemented.");
}

// A malformed reply still throws JSONReadError out of the read.
std::optional<std::string> AutoLoginJSON::deserialize(const std::string& json) const {
    AutoLoginJSON reply;
    JSONRecordIO::read(JSONRecordIO::parseObject(json), reply);
    return std::string("a");
}

std::string AutoLoginJSON::toJSONText() const { return JSONRecordIO::write(*this).dump(); }
