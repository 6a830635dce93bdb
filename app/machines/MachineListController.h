#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/machines/Machine.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Theme.h"

namespace engine {
class GameObject;
}

// The machine list scene: fetches the account's machines (online) or reads the list kept from
// the last fetch (offline), and stacks one panel per machine in "Grid", or the demo panel when
// there is none. A fetch that fails or is refused keeps the stored list, shows it, and says so
// in "MachineInfoBox".
class MachineListController : public engine::Component {
public:
    std::shared_ptr<const engine::GameObject> panelTemplate;   // copied for each machine
    std::shared_ptr<const engine::GameObject> secondTemplate;  // set in the scene; not used
    bool colorSwitch = false;                                  // false: the next panel gets "colors/secondary"
    float panelSpacing = engine::Theme::controlSpacing;        // canvas units between stacked panels

    void start() override;
    void update() override;

    // Bound to the scene's back button.
    void goBack();

    // The collapsed machine list text as records; a record that cannot be read is left out with
    // a log line, so one damaged record never hides the others.
    static std::vector<std::shared_ptr<MachineList::Machine>> machinesFromText(const std::string& text);

private:
    // The fetch blocks the frame loop: "Canvas/Loading" is on screen before it starts.
    engine::Routine buildAfterLoadingIsShown(engine::GameObject* loading);
    std::vector<std::shared_ptr<MachineList::Machine>> GetMachinesFromAPI();
    void buildMenuPanels(const std::vector<std::shared_ptr<MachineList::Machine>>& machines);
    void createPanel(std::shared_ptr<MachineList::Machine> machine);

    // The list text from the back end; none when the exchange failed or the reply is no list.
    std::optional<std::string> fetchMachineListText();
    void showInfo(const std::string& message);
    void layoutPanels();
};
