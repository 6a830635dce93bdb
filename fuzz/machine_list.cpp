// The machine-list reply as the back end sends it (JSON), read into the collapsed list text,
// and any text read as that collapsed form (as "machines.txt" holds it).
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/backend/JSONFormatter.h"
#include "app/backend/JSONReadError.h"
#include "app/machines/MachineListController.h"
#include "app/machines/MachineListReply.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    const std::string text = fuzz::text(data, size);
    if (MachineListReply::isMachineList(text)) {
        try {
            if (auto collapsed = JSONFormatter::deserializeJSON(JSONFormatter::JSON_DOCS::GetMachineInfo, text))
                for (const auto& m : MachineListController::machinesFromText(*collapsed)) (void)m->ToString();
        } catch (const JSONReadError&) {
            // A reply that cannot be read is refused with this error, which the list catches.
        }
    }
    for (const auto& m : MachineListController::machinesFromText(text)) (void)m->Name();
    return 0;
}
