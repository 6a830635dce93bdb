#pragma once

#include "engine/core/Component.h"

namespace engine {

// A bar along the top or bottom edge of the screen (an offline notice, a send failure) that
// takes room from the rest of its canvas instead of lying over it: while it is active, its
// siblings under the root canvas are laid out in the safe area less the bar's height and its
// gap to the edge. Several strips on one edge stack: the later in the scene file, the nearer
// the edge (the offline strip, last in every scene, lies at the edge). It must be a direct child of a root canvas, anchored at its edge.
class EdgeStrip : public Component {
public:
    enum class Edge { Top, Bottom };
    Edge edge = Edge::Bottom;
};

}  // namespace engine
