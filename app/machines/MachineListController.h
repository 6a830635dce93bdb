#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/machines/Machine.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/ui/Message.h"
#include "engine/ui/Theme.h"

namespace engine {
class GameObject;
}

// The machine list scene: fetches the account's machines (online) or reads the list kept from
// the last fetch (offline), and stacks one panel per machine in "Grid", or the demo panel when
// there is none. A fetch that fails or is refused keeps the stored list, shows it, and says so
// in "MachineInfoBox". The list is virtual: "Grid" is as tall as all panels, but only the panels
// in and near the viewport exist, made as they scroll into reach and dropped as they leave it,
// so an account of 100,000 machines scrolls like one of ten.
class MachineListController : public engine::Component {
public:
    std::shared_ptr<const engine::GameObject> panelTemplate;   // copied for each machine
    std::shared_ptr<const engine::GameObject> secondTemplate;  // set in the scene; not used
    bool colorSwitch = false;                                  // false: the next panel gets "colors/secondary"
    float panelSpacing = engine::Theme::current().controlSpacing;        // canvas units between stacked panels
    float reach = 1.0f;  // viewport heights above and below it whose panels are made ahead of time

    void start() override;
    void update() override;

    // Bound to the scene's back button.
    void goBack();

    // The collapsed machine list text as records; a record that cannot be read is left out with
    // a log line, so one damaged record never hides the others.
    static std::vector<std::shared_ptr<MachineList::Machine>> machinesFromText(const std::string& text);

    // Machines in the list, and how many of their panels exist now.
    std::size_t machineCount() const { return rows_.size(); }
    std::size_t builtPanelCount() const;

private:
    // The fetch blocks the frame loop: "Canvas/Loading" is on screen before it starts.
    engine::Routine buildAfterLoadingIsShown(engine::GameObject* loading);
    std::vector<std::shared_ptr<MachineList::Machine>> GetMachinesFromAPI();
    void buildMenuPanels(const std::vector<std::shared_ptr<MachineList::Machine>>& machines);
    // One machine of the list; its panel exists while it is within reach of the viewport.
    struct Row {
        std::shared_ptr<MachineList::Machine> machine;
        bool secondary;  // wears "colors/secondary" (the colours alternate in list order)
        engine::Handle<engine::GameObject> panel;
        bool built;  // a panel was made and has not been dropped
        bool unavailable = false;  // listed by the back end without a bundle for this device
    };
    engine::GameObject* createPanel(const Row& row);

    // The list text from the back end; none when the exchange failed or the reply is no list.
    std::optional<std::string> fetchMachineListText();
    void showInfo(const engine::Message& message);
    // Drops rows whose panel removed itself, sizes "Grid", and makes or drops panels so that
    // exactly the rows within reach have one, stacked top-down in list order.
    void layoutPanels();
    float rowPitch() const;

    std::vector<Row> rows_;
    // The names of the account's machines without a bundle for this device, from the last fetch
    // (never stored: offline they are not shown).
    std::vector<std::string> withoutBundle_;
    std::size_t builtFrom_ = 0, builtTo_ = 0;  // the rows that may have a panel
};
