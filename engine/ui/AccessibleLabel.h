#pragma once

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/AccessibleRole.h"

namespace engine {

// What a screen reader is told about an element where its components do not say it: a name from
// the catalogue (a slider whose label is not its own, a list, a dialog) and a role (a text button
// that is a link, a panel that is a dialog). Scene files: `"key"`, `"role"`. Code sets `text`
// where the name is no catalogue text (a breadcrumb's level: a part's name).
class AccessibleLabel : public Component {
public:
    std::string text;                     // the name as it stands; wins over key
    std::string key;                      // the name's catalogue key; empty: from the components
    std::optional<AccessibleRole> role;  // none: from the components
};

}  // namespace engine
