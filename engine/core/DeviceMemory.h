#pragma once

#include <cstdint>

namespace engine {

// What this device's memory allows a model: the load budget's ceiling and the largest bundle
// the app downloads, reads or keeps both follow it, so a device with more memory opens larger
// machines, and a small one never falls below what the build promises.
class DeviceMemory {
public:
    // The device's physical memory in bytes (read once); 0 where the system does not say.
    static std::uint64_t physicalBytes();

    // A quarter of the physical memory, never below `floor`: a model's file, its loader and the
    // meshes, batches and colliders made of it take a few times its size at once.
    static std::uint64_t quarterAtLeast(std::uint64_t floor);

    // The largest model bundle: a quarter of the memory, at least the build setting
    // PV_MAX_BUNDLE_BYTES (1 GiB by default).
    static std::uint64_t maxBundleBytes();
};

}  // namespace engine
