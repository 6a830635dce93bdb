#pragma once

#include <cstdint>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

// One entry of the viewer's undo stack: an inactive snapshot of the model and a depth count.
class MachineMemento {
public:
    MachineMemento(engine::Handle<engine::GameObject> t, std::int32_t pc) : machine(std::move(t)), parentCount(pc) {}

    engine::Handle<engine::GameObject> machine;
    std::int32_t parentCount;
};
