#pragma once

#include <cstdint>

namespace MachineList {

// Wear state of a sensed part; no field of the app has this type yet.
enum class SensorStatus : std::int32_t { Unknown = 0, Healthy = 1, Minimal_Worn = 2, Moderate_Worn = 3, Extremely_Worn = 4, Broken = 5 };

}  // namespace MachineList
