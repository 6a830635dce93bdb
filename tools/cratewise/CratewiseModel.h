#pragma once

#include <cstdint>
#include <vector>

namespace tools {

// The demo machine "Cratewise", a crate-handling line: frame, roller conveyor with drive,
// lifter, gripper, control cabinet, safety mat and a crate. About 3.7 units long (x), standing
// on y = 0 with y up. Every part is named like a part number ("CW-2111 Roller"); the tree has
// on purpose groups of groups, a group of single meshes only, a single mesh right under the
// root, a group with exactly one child, and one part ("CW-9001 Hex Bolt M8") in two groups.
class CratewiseModel {
public:
    static std::vector<std::uint8_t> build();
};

}  // namespace tools
