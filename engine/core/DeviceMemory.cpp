/*
 * Turns the physical memory the system reports into byte budgets that never fall below a given
 * floor.
 */
#include "engine/core/DeviceMemory.h"

#include <algorithm>

#include <unistd.h>

#include "BuildSettings.h"

namespace engine {

std::uint64_t DeviceMemory::physicalBytes() {
    static const std::uint64_t value = [] {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGE_SIZE);
        return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                                         : std::uint64_t{0};
    }();
    return value;
}

// With 8 GiB reported and a floor of 1 GiB this gives 2 GiB; a reported 0 leaves just the floor.
std::uint64_t DeviceMemory::quarterAtLeast(std::uint64_t floor) { return std::max(floor, physicalBytes() / 4); }

std::uint64_t DeviceMemory::maxBundleBytes() { return quarterAtLeast(build_settings::kMaxBundleBytes); }

}  // namespace engine
