#pragma once

#include "engine/core/Component.h"

namespace engine {

class GameObject;

// The UI's selection and pointer queries. The state is one per program (the UI module feeds it);
// a scene may carry an EventSystem object so that code can reach it as EventSystem::current().
class EventSystem : public Component {
public:
    // The active EventSystem of the running scene, or nullptr.
    static EventSystem* current();

    GameObject* currentSelectedGameObject() const { return selectedObject(); }

    // The selected object (nullptr once it is destroyed or deactivated).
    static GameObject* selectedObject();
    // Deselects the old selection (an input field ends editing) and selects the new one.
    static void setSelected(GameObject* object);
    // Whether the pointer is over a UI element that catches it: pointerId is a touch's finger id,
    // or -1 (or a finger that is not down) for the mouse pointer, which the first touch also moves.
    static bool isPointerOverUI(int pointerId = -1);
    // Forgets the selection (scene change).
    static void reset();
};

}  // namespace engine
