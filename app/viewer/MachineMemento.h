#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Handle.h"

// One entry of the viewer's undo stack: a record of one view of the model, never a copy of it.
// The model's objects exist once; a view names which of them stands as the displayed model's
// root and which are switched off, so restoring a step only moves one object and flips the
// active flags that differ.
class MachineMemento {
public:
    // Placement relative to the parent.
    struct Pose {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    // The model's objects switched off in this view, in no particular order.
    using HiddenSet = std::vector<engine::Handle<engine::GameObject>>;

    MachineMemento(engine::Handle<engine::GameObject> t, std::int32_t pc) : machine(std::move(t)), parentCount(pc) {}

    // The view's root: the whole model, one of its groups (isolated), or a search holder.
    engine::Handle<engine::GameObject> machine;
    std::int32_t parentCount;
    // Shared between neighbouring steps that switched nothing on or off (isolate, search).
    std::shared_ptr<const HiddenSet> hidden;
    // A search holder's one child while the view is shown: a part of the model, placed under the
    // holder as it stood in the world when it was found.
    engine::Handle<engine::GameObject> content;
    Pose contentPose;
    // How the view's root stood once shown and fitted: shown again, it is put back there, and
    // nothing that already stands there moves (nor needs its colliders and batches placed anew).
    bool placed = false;
    Pose placedPose;
};
