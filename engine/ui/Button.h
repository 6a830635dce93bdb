#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

// Fires onClick when the pointer is pressed and released inside it while it is interactable.
class Button : public Selectable {
public:
    Event onClick;

    void click() override;
    void remapReferences(const CopyContext& ctx) override;
};

}  // namespace engine
