#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

// Kept for scenes that still carry it: the machine data it once fetched now comes from the
// machine list (MachineListController). Every operation does nothing.
class MachineDataController : public engine::Component {
public:
    static constexpr int MACHINE_ID = 0;
    static constexpr int MACHINE_NAME = 1;
    static constexpr int MODEL_PATH = 2;

    std::string API_GetMachineInfo_URL;
    std::string machineDataString;
    std::vector<std::string> machineData;

    void start() override {}
    void API_StartFetchMachineData() {}
    void saveMachineData() {}
    void readMachinedata() {}
    void sortMachineData() {}
    // Always none.
    const std::vector<std::string>* getAllMachineIds() const { return nullptr; }
    const std::string* getPropertyByMachineId(const std::string& machineId, int attribute) const;
};
