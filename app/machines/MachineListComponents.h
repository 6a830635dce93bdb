#pragma once

// Registers the machine list's component types for scene files: MachineListController,
// MachineInfoBoxController, MachineDataController.
void registerMachineListComponents();
