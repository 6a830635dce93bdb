/*
 * On a low-memory event, asks the RuntimeController, if one exists, to release older mementos.
 */
#include "app/main/LowMemoryResponder.h"

#include "app/viewer/RuntimeController.h"

void LowMemoryResponder::lifecycle(engine::LifecycleEvent event) {
    if (event != engine::LifecycleEvent::LowMemory) return;
    if (RuntimeController::RC) RuntimeController::RC->releaseOlderMementos();
}
