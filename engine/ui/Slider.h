#pragma once

#include "engine/core/Event.h"
#include "engine/ui/Selectable.h"

namespace engine {

// A value between minValue and maxValue, set by pressing and dragging along the element's
// width (left is minValue). onValueChanged gets the new value.
class Slider : public Selectable {
public:
    Event onValueChanged;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    bool wholeNumbers = false;
    bool showHandle = true;  // false: a plain progress bar

    float value() const { return constrain(value_); }
    // Clamped (and rounded with wholeNumbers); fires onValueChanged when it changes.
    void setValue(float v);
    // Sets the value without firing onValueChanged (a control showing a value set elsewhere).
    void setValueWithoutNotify(float v);
    float normalizedValue() const;

    void pointerDown(glm::vec2 p) override;
    void pointerDrag(glm::vec2 p) override;
    void remapReferences(const CopyContext& ctx) override;

private:
    friend void registerUiComponents();
    float constrain(float v) const;
    void setFromPointer(glm::vec2 p);
    float value_ = 0.0f;
};

}  // namespace engine
