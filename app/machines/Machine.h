#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/machines/SensorInformation.h"

namespace MachineList {

// One machine of the account: its number at the back end, display name and model bundle path.
// Its text form is the collapsed machine string "ID~Name~Path[~ParentCount]".
class Machine {
public:
    // Note the order: number, path, name, count.
    Machine(std::int32_t modelID, std::string modelPath, std::string modelName, std::int32_t parentCount);
    // From one collapsed machine string. Throws std::invalid_argument (format error) for a number
    // that is not one, std::out_of_range (index error) for fewer than three fields.
    explicit Machine(const std::string& collapsedmachineString);

    std::int32_t ID() const { return id_; }
    const std::string& Name() const { return name_; }
    const std::string& Path() const { return path_; }
    std::int32_t ParentCount() const { return parentCount_; }
    std::shared_ptr<std::vector<SensorInformation>> Sensors;

    // Whether the bundle cache holds version 1 of "<device type>_<Path>"; asked anew at each read.
    bool AvailableOffline() const;

    std::string ToString() const;

private:
    static std::string getDeviceType();

    std::int32_t id_ = 0;
    std::string name_;
    std::string path_;
    std::int32_t parentCount_ = 2;
};

}  // namespace MachineList
