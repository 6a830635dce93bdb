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
// offers "A newer model is available — Reload". One that cannot be kept (a full disk) leaves the
// kept copy as it was; the banner says so and opens the newer one for this visit from memory.
class KeptBundleCheck : public engine::Component {
public:
    // The banner when the newer model came but could not be kept (the old copy stays).
    // Catalogue keys of the banner's label.
    static constexpr const char* kNotKeptNoRoom = "newerModel.notKeptNoRoom";
    static constexpr const char* kNotKept = "newerModel.notKept";

    void watch(std::shared_ptr<MachineList::Machine> machine);
    void startCheck(const std::string& address);
    bool checking() const { return request_ != nullptr; }

    void update() override;
    void onDestroy() override;

    // Opens the viewer anew, from the new copy; the way back stays as it was.
    void Reload();

private:
    void finishCheck();
    // The banner with its own label, or with `label` in its place.
    void offerReload(const char* label);

    std::shared_ptr<MachineList::Machine> machine_;
    std::shared_ptr<engine::HttpDownload> request_;
};
