#pragma once

#include "app/backend/JSON.h"
#include "app/backend/JSONDocKind.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct GetMachineInfoDataJSON;

// Creates document records by kind, and turns the machine-list reply into the collapsed
// machine list text.
class JSONFactory {
public:
    // A new, empty record of the kind; nullptr for a value outside JSONDocKind.
    static std::unique_ptr<JSON> GetType(JSONDocKind name);

    // One machine in the collapsed text form: id "~" name "~" path "%". The machine record
    // (MachineList::Machine) reads this form back; the two must change together.
    static std::string collapsedMachineRecord(std::string_view id, std::string_view name, std::string_view path);

    // The machines that have a bundle for the device type, in reply order, as collapsed
    // records. "General" uses files.general, "iOS" files.ios, any other type lists nothing.
    // Left out: a machine whose path is "false" or missing (logged as "Could not add" + name,
    // for "General"), and one whose id holds "~" or "%" (no number). A "~" or "%" in a name or
    // path, which the text form uses as separators, is carried by a stand-in (CollapsedFieldText)
    // and logged; the machine record reads the original back.
    static std::string machineListText(const GetMachineInfoDataJSON& reply, std::string_view deviceType);
    // The names of the machines machineListText leaves out for want of a bundle for the device
    // type (a path "false" or missing), in reply order: the list shows them as unavailable.
    static std::vector<std::string> machinesWithoutBundle(const GetMachineInfoDataJSON& reply, std::string_view deviceType);
};
