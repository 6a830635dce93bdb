/*
 * Runs onClick for a click only while interactable, and remaps its references on copying.
 */
#include "engine/ui/Button.h"

namespace engine {

void Button::click() {
    if (!isInteractable()) return;
    onClick.invoke();
}

void Button::remapReferences(const CopyContext& ctx) {
    Selectable::remapReferences(ctx);
    onClick.remap(ctx);
}

}  // namespace engine
