#pragma once

#include "engine/core/EngineModule.h"

// When the system runs short of memory, the app lets go of what it can make again or do without:
// the viewer's older undo steps (the first, which reset returns to, and the last few stay). The
// render module drops its unused GPU copies itself.
class LowMemoryResponder : public engine::EngineModule {
public:
    void lifecycle(engine::LifecycleEvent event) override;
};
