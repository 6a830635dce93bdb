#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/render/Color.h"
#include "engine/ui/Theme.h"
#include "engine/ui/UiRect.h"

namespace engine {

class GameObject;
struct InputState;

// A control the pointer can press and the event system can select. The UI module feeds it
// pointer and key input (on every backend alike, headless included).
class Selectable : public Component {
public:
    enum class Navigation { Automatic, Explicit, None };

    bool interactable = true;
    Navigation navigation = Navigation::Automatic;
    Handle<GameObject> selectOnUp, selectOnDown, selectOnLeft, selectOnRight;  // Explicit navigation
    float disabledAlpha = Theme::current().disabledAlpha;  // opacity of the whole control while not interactable
    float pressedShade = Theme::current().pressedShade;    // colour factor of its graphic while pressed

    // The least a finger needs to hit a control, in points (dp), either way.
    static constexpr float kMinTargetPoints = 44.0f;

    // Where a press reaches it (screen pixels): its rectangle, grown about its centre to
    // kMinTargetPoints each way when it is drawn smaller. Only a press that hits no control
    // directly goes to a grown area (UiRaycaster::selectableAt).
    UiRect hitRect() const;

    // Its own flag and every CanvasGroup above (alpha 0 also disables).
    bool isInteractable() const;
    bool isPressed() const { return pressed_; }
    bool isSelected() const;
    void select();

    // The neighbour a "down" (up, left, right) move selects: the explicit one, or, with automatic
    // navigation, the nearest active interactable control in that direction; nullptr when none.
    Selectable* findSelectableOnUp() const;
    Selectable* findSelectableOnDown() const;
    Selectable* findSelectableOnLeft() const;
    Selectable* findSelectableOnRight() const;

    void remapReferences(const CopyContext& ctx) override;

    // Input from the UI module (screen pixels, bottom-left origin).
    virtual void pointerDown(glm::vec2 p);
    virtual void pointerDrag(glm::vec2) {}
    virtual void pointerUp(glm::vec2) { pressed_ = false; }
    virtual void click() {}
    virtual void selected() {}
    virtual void deselected() {}
    virtual void selectedInput(const InputState&) {}

protected:
    bool pressed_ = false;

private:
    Selectable* find(glm::vec2 direction, const Handle<GameObject>& explicitTarget) const;
};

}  // namespace engine
