/*
 * Fills and writes one machine's record, and turns a whole machine-list reply into collapsed text.
 */
#include "app/backend/GetMachineInfoJSON.h"

#include "app/backend/DeviceType.h"
#include "app/backend/GetMachineInfoDataJSON.h"
#include "app/backend/JSONFactory.h"
#include "app/backend/JSONRecordIO.h"

void GetMachineInfoJSON::serialize(const std::vector<std::string>& values) {
    id = values.at(0);
    name = values.at(1);
}

// This record's own fields play no part; the platform is fixed at build time by DeviceType.
std::optional<std::string> GetMachineInfoJSON::deserialize(const std::string& json) const {
    return JSONFactory::machineListText(GetMachineInfoDataJSON::parse(json), DeviceType::current());
}

std::string GetMachineInfoJSON::toJSONText() const { return JSONRecordIO::write(*this).dump(); }
