#pragma once

#include <memory>

#include "app/machines/Machine.h"
#include "engine/core/Component.h"

// One panel of the machine list: shows the machine's name, opens it in the viewer on a tap when
// it can be opened (online, or its bundle is kept for offline use), and shows the offline badge
// only for a machine whose bundle is kept. A panel that cannot be filled removes itself.
class MachineInfoBoxController : public engine::Component {
public:
    // Set by the list right after the panel is copied.
    void setMachine(std::shared_ptr<MachineList::Machine> machine) { machine_ = std::move(machine); }

    void start() override { TrySetParams(); }

private:
    void TrySetParams();
    static void openInViewer(const std::shared_ptr<MachineList::Machine>& machine);

    std::shared_ptr<MachineList::Machine> machine_;
};
