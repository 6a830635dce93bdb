#pragma once

#include "engine/core/Component.h"

namespace engine {

// Marks an object whose subtree moves as one: the renderer keeps the still parts under it baked
// relative to this object, so moving it (an exploded view pulls a model's top-level groups
// apart) moves its baked parts with one matrix instead of baking them again or drawing them one
// by one. The nearest marked ancestor counts.
class RenderGroup : public Component {};

}  // namespace engine
