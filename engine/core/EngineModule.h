#pragma once

#include "engine/core/Platform.h"

namespace engine {

// A subsystem that takes part in the frame (network, rendering, UI, physics). Hooks run at the
// points of the frame named in Engine.h, in the order the modules were added. Physics brings its
// colliders up to date when a ray is cast, and at frames' ends only while it catches up after a
// model was opened or fitted (PhysicsModule::prepareAhead).
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual void sceneLoaded() {}    // step 1, after the new scene's creation hooks (UI layout)
    virtual void lifecycle(LifecycleEvent) {}  // step 2, for each of the platform's life-cycle events
    virtual void beforeUpdates() {}  // step 5, before the per-frame updates (UI input, network polls)
    virtual void draw() {}           // step 7, only on a platform that renders
    virtual void endFrame() {}       // step 9, after the destroy queue is flushed
};

}  // namespace engine
