/*
 * Answers each property lookup with null, whatever the machine or attribute.
 */
#include "app/machines/MachineDataController.h"

const std::string* MachineDataController::getPropertyByMachineId(const std::string&, int) const { return nullptr; }
