/*
 * Holds the switch's on/off state and keeps the optional graphic's active flag in step with it;
 * clicks pass through setIsOn, which ignores an unchanged value, so listeners hear real changes
 * alone.
 */
#include "engine/ui/Toggle.h"

#include "engine/core/CopyContext.h"
#include "engine/core/GameObject.h"

namespace engine {

void Toggle::setIsOnWithoutNotify(bool on) {
    isOn_ = on;
    if (GameObject* g = graphic.get()) g->setActive(on);
}

void Toggle::setIsOn(bool on) {
    if (on == isOn_) return;
    setIsOnWithoutNotify(on);
    onValueChanged.invoke(on);
}

void Toggle::click() {
    if (!isInteractable()) return;
    setIsOn(!isOn_);
}

void Toggle::remapReferences(const CopyContext& ctx) {
    Selectable::remapReferences(ctx);
    graphic = ctx.map(graphic);
    onValueChanged.remap(ctx);
}

}  // namespace engine
