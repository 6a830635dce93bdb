/*
 * Reads the whole machine-list reply into a fresh record through JSONRecordIO, so a failed parse
 * returns no half-filled list.
 */
#include "app/backend/GetMachineInfoDataJSON.h"

#include "app/backend/JSONRecordIO.h"

GetMachineInfoDataJSON GetMachineInfoDataJSON::parse(const std::string& json) {
    GetMachineInfoDataJSON record;
    JSONRecordIO::read(JSONRecordIO::parseObject(json), record);
    return record;
}

std::string GetMachineInfoDataJSON::toJSONText() const { return JSONRecordIO::write(*this).dump(); }
