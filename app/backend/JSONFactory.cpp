/*
 * Picks the record class for a document kind and splits a parsed machine list in two by platform:
 * collapsed text for machines with a bundle, and plain names for those without. Both passes apply
 * the same bundle test to the same reply, so a machine never lands in both results.
 */
#include "app/backend/JSONFactory.h"

#include "app/backend/AutoLoginJSON.h"
#include "app/backend/CollapsedFieldText.h"
#include "app/backend/GetMachineInfoDataJSON.h"
#include "app/backend/GetMachineInfoJSON.h"
#include "app/backend/LoginJSON.h"
#include "app/backend/RegisterJSON.h"

#include "engine/core/Log.h"

std::unique_ptr<JSON> JSONFactory::GetType(JSONDocKind name) {
    switch (name) {
        case JSONDocKind::Login:
            return std::make_unique<LoginJSON>();
        case JSONDocKind::AutoLogin:
            return std::make_unique<AutoLoginJSON>();
        case JSONDocKind::Register:
            return std::make_unique<RegisterJSON>();
        case JSONDocKind::GetMachineInfo:
            return std::make_unique<GetMachineInfoJSON>();
    }
    // Reached only by a number cast to the enumeration that matches none of the cases above.
    return nullptr;
}

std::string JSONFactory::collapsedMachineRecord(std::string_view id, std::string_view name, std::string_view path) {
    std::string out;
    // The 3 covers two "~" and one "%": id "7", name "Mill" and path "a/b" give "7~Mill~a/b%", 8 +
    // 3 = 11 bytes.
    out.reserve(id.size() + name.size() + path.size() + 3);
    out.append(id).append("~").append(name).append("~").append(path).append("%");
    return out;
}

std::string JSONFactory::machineListText(const GetMachineInfoDataJSON& reply, std::string_view deviceType) {
    const bool general = deviceType == "General";
    const bool ios = deviceType == "iOS";
    std::string result;
    if (!general && !ios) return result;
    for (const GetMachineInfoJSON& machine : reply.data) {
        const std::string name = machine.name.value_or("");
        std::optional<std::string> path;
        if (machine.files) path = general ? machine.files->general : machine.files->ios;
        // The back end's "false" is text, not a JSON boolean, so it is compared as a string; an
        // empty path passes this test and is listed.
        if (!path || *path == "false") {
            if (general) engine::Log::line("Could not add" + name);
            continue;
        }
        // An id is dropped rather than encoded, while a missing id passes and is written as an
        // empty first field.
        if (machine.id && CollapsedFieldText::holdsSeparator(*machine.id)) {
            engine::Log::line("[JSONFactory] Could not add " + name + ": its number holds \"~\" or \"%\".");
            continue;
        }
        // The user owns the machine whatever its name: the separators are carried by stand-ins.
        if (CollapsedFieldText::holdsSeparator(name) || CollapsedFieldText::holdsSeparator(*path))
            engine::Log::line("[JSONFactory] The name or path of " + name +
                              " holds \"~\" or \"%\", which separate the machine list; they are kept as stand-in characters.");
        result += collapsedMachineRecord(machine.id.value_or(""), CollapsedFieldText::encode(name), CollapsedFieldText::encode(*path));
    }
    return result;
}

// Keep the path test equal to the one in machineListText. A machine left out there for its id is
// not named here, since it does have a bundle.
std::vector<std::string> JSONFactory::machinesWithoutBundle(const GetMachineInfoDataJSON& reply, std::string_view deviceType) {
    const bool general = deviceType == "General";
    const bool ios = deviceType == "iOS";
    std::vector<std::string> names;
    if (!general && !ios) return names;
    for (const GetMachineInfoJSON& machine : reply.data) {
        std::optional<std::string> path;
        if (machine.files) path = general ? machine.files->general : machine.files->ios;
        // A machine without a name still adds an empty entry, so the size of the result equals the
        // number of machines lacking a bundle.
        if (!path || *path == "false") names.push_back(machine.name.value_or(""));
    }
    return names;
}
