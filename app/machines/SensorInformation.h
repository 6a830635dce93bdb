#pragma once

#include <optional>
#include <string>

namespace MachineList {

// A sensor on a machine part; no flow of the app fills or reads it yet.
class SensorInformation {
public:
    std::optional<std::string> PartLocation;
    std::optional<std::string> Data = std::string("No Data");
    std::optional<std::string> Name;
    std::optional<std::string> SafeName;
};

}  // namespace MachineList
