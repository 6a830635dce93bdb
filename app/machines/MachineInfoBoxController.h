#pragma once

#include <memory>

#include "app/machines/Machine.h"
#include "engine/core/Component.h"
#include "engine/ui/Message.h"

namespace engine {
class HttpDownload;
}

// One panel of the machine list: shows the machine's name, opens it in the viewer on a tap when
// it can be opened (online, or its bundle is kept for offline use), and shows the offline badge
// only for a machine whose bundle is kept. A panel that cannot be filled removes itself.
//
// The badge says "On this device" with the kept copy's size. A small menu on the panel (its "⋮"
// button, or a long press on the panel) offers "Keep on this device", which downloads the bundle
// now, or "Remove from this device". A damaged copy is dropped online (the viewer downloads the
// machine again); offline the panel says that the copy is damaged and cannot be opened.
class MachineInfoBoxController : public engine::Component {
public:
    static constexpr float kLongPress = 0.6f;  // seconds

    // Set by the list right after the panel is copied.
    void setMachine(std::shared_ptr<MachineList::Machine> machine) { machine_ = std::move(machine); }
    // A machine of the account without a bundle for this device: shown greyed, never opened.
    void setUnavailable(bool unavailable) { unavailable_ = unavailable; }

    static constexpr const char* kUnavailable = "machinePanel.unavailable";  // catalogue key

    void start() override { TrySetParams(); }
    void update() override;
    void onDestroy() override;

    void toggleMenu();
    // The menu's action: keep the machine when it is not on the device, else remove it.
    void menuAction();
    bool keeping() const { return keeping_ != nullptr; }

private:
    void TrySetParams();
    static void openInViewer(const std::shared_ptr<MachineList::Machine>& machine);
    void showKeptState();
    void setStatusLine(const engine::Message& text);  // none: no status line
    void finishKeeping();

    std::shared_ptr<MachineList::Machine> machine_;
    std::shared_ptr<engine::HttpDownload> keeping_;
    bool keptOffline_ = false;
    bool openable_ = false;
    bool unavailable_ = false;
    bool damaged_ = false;
    float pressedFor_ = 0.0f;
    bool longPressed_ = false;
};
