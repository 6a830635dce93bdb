#pragma once

#include <vector>

#include <glm/glm.hpp>

namespace engine {

class Canvas;
class GameObject;
class ScrollRect;
class Selectable;

// Finds UI elements under a screen point. Canvases are taken in sorting order, and within a
// canvas the tree order is the drawing order: what is drawn later lies on top and is hit first.
class UiRaycaster {
public:
    // Active root canvases of the running scene in drawing order.
    static std::vector<Canvas*> rootCanvases();
    // Elements that catch the pointer at p (a raycast-target graphic or a control), topmost
    // first. Subtrees under a CanvasGroup with alpha 0 or blocksRaycasts false are left out.
    static std::vector<GameObject*> hitsAt(glm::vec2 p);
    // The control that handles a press at p: the nearest control at or above the topmost hit
    // (nullptr when the topmost element belongs to none, so a panel shields what lies below).
    static Selectable* selectableAt(glm::vec2 p);
    // The scroll rect at or above the topmost hit (nullptr when none).
    static ScrollRect* scrollRectAt(glm::vec2 p);
    // Every active control on a visible canvas, in drawing order.
    static std::vector<Selectable*> selectables();
};

}  // namespace engine
