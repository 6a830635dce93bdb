#pragma once

#include <embree3/rtcore.h>

namespace physics_bench {

// Memory figures for the build benchmarks. heapBytes: in use through malloc (Bullet, our
// containers, Embree's small blocks). embreeBytes: everything the watched Embree devices hold, as
// their memory monitors report it; it overlaps heapBytes where Embree allocates through malloc and
// adds the large blocks it maps itself.
class MemoryMeter {
public:
    static double heapBytes();
    static double embreeBytes();
    static void watch(RTCDevice device);
};

}  // namespace physics_bench
