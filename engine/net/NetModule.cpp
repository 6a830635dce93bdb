/*
 * Registers the one live module in s_module, through which the static client finds its HttpClient,
 * and polls that client once per beforeUpdates. Errors thrown during a poll are logged there and
 * go no further.
 */
#include "engine/net/NetModule.h"

#include "engine/core/Log.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace engine {
namespace {
NetModule* s_module = nullptr;

HttpSettings withCaFile(const std::string& caFile) {
    HttpSettings settings;
    settings.caFile = caFile;
    return settings;
}
}  // namespace

NetModule::NetModule(const std::string& caFile) : NetModule(withCaFile(caFile)) {}

// client_ is built before the check. When the check throws, this object's destructor does not run,
// so the first module stays registered.
NetModule::NetModule(HttpSettings settings) : client_(std::move(settings)) {
    if (s_module != nullptr) throw std::logic_error("only one NetModule may exist at a time");
    s_module = this;
}

NetModule::~NetModule() {
    if (s_module == this) s_module = nullptr;
}

HttpClient& NetModule::client() {
    if (s_module == nullptr)
        throw std::logic_error("No network module is running; create an engine::NetModule and add it to the engine.");
    return s_module->client_;
}

bool NetModule::exists() { return s_module != nullptr; }

void NetModule::beforeUpdates() {
    try {
        client_.poll();
    } catch (const std::exception& e) {
        Log::line(std::string("[NetModule] A network completion failed: ") + e.what());
    } catch (...) {
        Log::line("[NetModule] A network completion failed with an unknown error.");
    }
}

}  // namespace engine
