#pragma once

#include "engine/core/EngineModule.h"
#include "engine/net/HttpClient.h"
#include "engine/net/HttpSettings.h"

#include <string>

namespace engine {

// Owns the app-wide HttpClient and advances its background exchanges and downloads once per
// frame, in the beforeUpdates hook (step 5). Completion callbacks therefore run on the main
// thread inside the frame loop: an exchange started from an update, a routine, drawing or a GUI
// event completes in a later frame at the earliest; one started earlier in a frame (creation
// hooks, starts, fixed steps) may complete in that frame's poll.
//
// One module exists at a time; while it does, NetModule::client() reaches its client. Add it to
// the engine with Engine::addModule to get the polling. An error thrown by a completion
// callback is logged and never ends the frame, but it ends that poll: callbacks should not throw
// (HttpClient drops the other completions of that poll).
class NetModule : public EngineModule {
public:
    // caFile: extra trust anchor (PEM) in addition to the system store; empty for none.
    explicit NetModule(const std::string& caFile = {});
    explicit NetModule(HttpSettings settings);
    ~NetModule() override;
    NetModule(const NetModule&) = delete;
    NetModule& operator=(const NetModule&) = delete;

    // The running module's client. Throws std::logic_error when no module exists.
    static HttpClient& client();
    static bool exists();

    HttpClient& httpClient() { return client_; }
    void beforeUpdates() override;

private:
    HttpClient client_;
};

}  // namespace engine
