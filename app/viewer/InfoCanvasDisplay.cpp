/*
 * Turns a panel's display on or off through its Canvas component, adding one when it has none; a
 * panel counts as shown only while it is also active in the hierarchy.
 */
#include "app/viewer/InfoCanvasDisplay.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

void InfoCanvasDisplay::set(engine::GameObject* panel, bool on) {
    if (!panel) return;
    auto* display = panel->getComponent<engine::Canvas>();
    if (!display) display = &panel->addComponent<engine::Canvas>();
    display->setEnabled(on);
}

bool InfoCanvasDisplay::shown(const engine::GameObject& panel) {
    return panel.activeInHierarchy() && !engine::Canvas::displayOff(panel);
}
