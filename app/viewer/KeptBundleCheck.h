#pragma once

#include <memory>
#include <string>

#include "app/machines/Machine.h"
#include "engine/core/Component.h"

namespace engine {
class HttpDownload;
}

// Beside the download in the viewer: marks the machine's kept copy as the one on screen (never
// dropped to make room while the viewer shows it) and, when the viewer opened that copy while
// online, asks the back end in the background whether the bundle changed (a conditional GET,
// polled once per frame). A changed bundle that loads replaces the kept copy, and a banner
// offers "A newer model is available — Reload".
class KeptBundleCheck : public engine::Component {
public:
    void watch(std::shared_ptr<MachineList::Machine> machine);
    void startCheck(const std::string& address);
    bool checking() const { return request_ != nullptr; }

    void update() override;
    void onDestroy() override;

    // Opens the viewer anew, from the new copy; the way back stays as it was.
    void Reload();

private:
    void finishCheck();
    void offerReload();

    std::shared_ptr<MachineList::Machine> machine_;
    std::shared_ptr<engine::HttpDownload> request_;
};
