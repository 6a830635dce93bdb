// A scene file as the engine reads it (SceneFile with SceneLoadContext), with every component
// type the app registers, and templates from the app's own content folder. A bad file gives
// load errors, never a crash; the detached objects it makes are released again (no hooks ran).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/main/AppComponents.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        engine::Log::setEcho(false);
        engine::Log::setHistoryLimit(0);
        registerAppComponents();
        engine::Resources::setRoot(PV_FUZZ_ASSETS_DIR);
        return true;
    }();
    (void)ready;
    auto result = engine::SceneFile::parse(std::string_view(reinterpret_cast<const char*>(data), size), "scenes/Fuzz.json");
    for (const auto& root : result.roots)
        if (!root) __builtin_trap();
    return 0;
}
