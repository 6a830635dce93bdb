#pragma once

#include "engine/core/Event.h"
#include "engine/core/Handle.h"
#include "engine/ui/Selectable.h"

namespace engine {

// An on/off switch; a click flips it. onValueChanged gets the new state.
class Toggle : public Selectable {
public:
    Event onValueChanged;
    Handle<GameObject> graphic;  // optional: shown while on (a check mark)
    bool drawSwitch = true;      // the themed switch track and knob in the element's rectangle

    bool isOn() const { return isOn_; }
    void setIsOn(bool on);               // fires onValueChanged when it changes
    void setIsOnWithoutNotify(bool on);

    void awake() override { setIsOnWithoutNotify(isOn_); }  // the graphic follows the file's state
    void click() override;
    void remapReferences(const CopyContext& ctx) override;

private:
    friend void registerUiComponents();
    bool isOn_ = false;
};

}  // namespace engine
