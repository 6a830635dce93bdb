/*
 * Passes a back press to the scene manager, which must exist.
 */
#include "app/core/back.h"

#include "app/core/ScenesManager.h"

void back::goBack() { ScenesManager::SM->goPrevScene(); }
