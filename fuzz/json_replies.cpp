// The back end's JSON replies as the app reads them: sign-in (both readings), renewal
// (automatic sign-in), registration, and the machine list with each machine's record and files,
// turned into the list text for both device families. A reply that cannot be read is refused
// with JSONReadError, which the callers catch; anything else escaping is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/backend/GetMachineInfoDataJSON.h"
#include "app/backend/JSONFactory.h"
#include "app/backend/JSONFormatter.h"
#include "app/backend/JSONReadError.h"
#include "app/backend/LoginJSON_2.h"
#include "fuzz/FuzzInput.h"

namespace {

template <typename F>
void refusedOrRead(F read) {
    try {
        read();
    } catch (const JSONReadError&) {
        // The documented refusal.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    const std::string text = fuzz::text(data, size);
    using Docs = JSONFormatter::JSON_DOCS;
    for (Docs doc : {Docs::Login, Docs::AutoLogin, Docs::Register, Docs::GetMachineInfo})
        refusedOrRead([&] { (void)JSONFormatter::deserializeJSON(doc, text); });
    refusedOrRead([&] {
        const LoginJSON_2 login = LoginJSON_2::parse(text);
        // What the app writes back must read again as the same record.
        if (LoginJSON_2::parse(login.toJSONText()).toJSONText() != login.toJSONText()) __builtin_trap();
    });
    refusedOrRead([&] {
        const GetMachineInfoDataJSON list = GetMachineInfoDataJSON::parse(text);
        (void)JSONFactory::machineListText(list, "General");
        (void)JSONFactory::machineListText(list, "iOS");
        if (GetMachineInfoDataJSON::parse(list.toJSONText()).toJSONText() != list.toJSONText()) __builtin_trap();
    });
    return 0;
}
