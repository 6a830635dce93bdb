#pragma once

#include "engine/core/Component.h"

namespace engine {

// Clips the element's children to its rectangle: nothing below is drawn outside it, and the
// pointer does not hit the parts of children that lie outside it.
class RectMask : public Component {};

}  // namespace engine
