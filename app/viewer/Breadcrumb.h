#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"

// Where the user is in the machine: the shown levels' full names from the machine down
// ("Cratewise › CW-2000 Conveyor › CW-2300 Drive Unit"), on the label "Label" of its object;
// for a search result the machine's name and the found part's. Each crumb (the buttons
// "Crumb0", "Crumb1", ... laid over the label's names) steps back to its level, as that many
// undos would. Follows the viewer controller's undo stack.
class Breadcrumb : public engine::Component {
public:
    static constexpr const char* kSeparator = " \u203A ";

    void start() override;
    void update() override;

    // The crumb with this index was tapped: back to that level.
    void stepBackTo(std::int32_t index);

    // The names shown now, the machine first.
    const std::vector<std::string>& levels() const { return levels_; }

private:
    void rebuild();
    void layOut();

    std::vector<std::string> levels_;
    std::vector<std::size_t> stackSizes_;  // per level: the undo stack's size that shows it
    std::uint64_t shownVersion_ = ~std::uint64_t(0);
};
