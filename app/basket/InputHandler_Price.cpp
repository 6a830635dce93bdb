/*
 * Switches to the menu scene; ScenesManager::SM must already be set.
 */
#include "app/basket/InputHandler_Price.h"

#include "app/core/ScenesManager.h"

void InputHandler_Price::Call_GoToMenu() { ScenesManager::SM->changeToScene(Scenes::Menu); }
