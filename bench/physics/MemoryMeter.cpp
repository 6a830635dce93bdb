/*
 * Adds up Embree's allocation reports in one counter shared by all watched devices, and reads
 * malloc's statistics for the heap figure.
 */
#include "MemoryMeter.h"

#include <malloc.h>

#include <atomic>

namespace physics_bench {
namespace {

std::atomic<long long> embreeTotal{0};

// Frees arrive as negative sizes; returning true lets Embree carry on. The total is atomic because
// Embree may call from several threads.
bool count(void* /*userPtr*/, ssize_t bytes, bool /*post*/) {
    embreeTotal += bytes;
    return true;
}

}  // namespace

double MemoryMeter::heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

double MemoryMeter::embreeBytes() {
    return static_cast<double>(embreeTotal.load());
}

void MemoryMeter::watch(RTCDevice device) {
    rtcSetDeviceMemoryMonitorFunction(device, count, nullptr);
}

}  // namespace physics_bench
