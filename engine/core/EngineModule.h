#pragma once

#include "engine/core/Platform.h"

namespace engine {

// A subsystem that takes part in the frame (rendering, UI, physics). Hooks run at the points of
// the frame named in Engine.h, in the order the modules were added.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual void sceneLoaded() {}       // step 1, after the new scene's creation hooks
    virtual void lifecycle(LifecycleEvent) {}  // step 2, for each of the platform's life-cycle events
    virtual void inputReady() {}        // step 2, after this frame's input snapshot is filled
    virtual void beforeFixedStep() {}   // step 4, before each fixed step (physics sync)
    virtual void beforeUpdates() {}     // step 5, before the per-frame updates (UI input)
    virtual void draw() {}              // step 7
    virtual void afterGui() {}          // step 8, after the GUI events
    virtual void endFrame() {}          // step 9, after the destroy queue is flushed
};

}  // namespace engine
