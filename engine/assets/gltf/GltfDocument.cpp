#include "engine/assets/gltf/GltfDocument.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

namespace engine::assets {

void GltfDocument::release(const std::uint8_t* data, std::size_t size) const {
    if (releasable.empty() || size == 0) return;
    const auto begin = reinterpret_cast<std::uintptr_t>(releasable.data());
    const std::uintptr_t end = begin + releasable.size();
    const auto from = reinterpret_cast<std::uintptr_t>(data);
    if (from < begin || from >= end) return;
    const std::uintptr_t to = std::min(end, from + size);
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGE_SIZE));
    const std::uintptr_t first = (from + page - 1) / page * page;
    const std::uintptr_t last = to / page * page;
    // A private read-only file mapping: dropped pages come back from the file when touched.
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace engine::assets
