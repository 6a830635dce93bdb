#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

namespace engine {

class GameObject;

// Stacks the element's children from its top down, in the order they stand, keeping the gaps the
// file gave above each (the children placed from the top, their pivots at their tops; a child
// added later is left alone), in the order they stand now, and makes the
// element as tall as they are plus paddingBottom (unless it is stretched vertically), so a list's
// content grows with what it holds and its ScrollRect scrolls. A child with its own wrapped Text,
// or a wrapped label stretched over it, grows to the lines that text took when last drawn (a longer language, a bigger text size), never
// below the height it was designed with; a child that is itself a VerticalLayout is as tall as its
// own children; a child folded away (inactive, or a CanvasGroup at alpha 0) takes no room, nor
// does the gap above it. The horizontal placement of every child is left as it is.
class VerticalLayout : public Component {
public:
    float paddingBottom = 0.0f;  // canvas units below the last child

    void update() override { layout(); }
    // Places the children now (the nested layouts first) and returns the height they take.
    float layout();

private:
    struct Designed {
        Handle<GameObject> child;
        float gapAbove;  // from the previous child's bottom (the first: from the top)
        float height;
    };
    std::vector<Designed> designed_;  // as the file placed them, noted at the first layout
    void noteDesign();
};

}  // namespace engine
