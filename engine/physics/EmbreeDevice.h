#pragma once

// Internal to engine/physics: the only header of the module that includes Embree.
#include <embree3/rtcore.h>

namespace engine {

// The process's one Embree device, created on first use (thread-safe) and released at exit.
// Embree's scenes hold their own reference, so shapes that outlive the exit still work.
// Every Embree error on the device is written to the log with its code and message.
class EmbreeDevice {
public:
    // Null when Embree could not start (logged once); callers then build nothing and hit nothing.
    static RTCDevice get();
};

}  // namespace engine
