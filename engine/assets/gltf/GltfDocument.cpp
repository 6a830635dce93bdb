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
    // Small gaps (a view's alignment, a piece nobody reads) do not break a run.
    constexpr std::uintptr_t kGap = 64;
    if (runTo_ == 0 || from > runTo_ + kGap || to + kGap < runFrom_) {
        runFrom_ = from;
        runTo_ = to;
        runReleased_ = 0;
    } else {
        runFrom_ = std::min(runFrom_, from);
        runTo_ = std::max(runTo_, to);
    }
    const std::uintptr_t first = std::max((runFrom_ + page - 1) / page * page, runReleased_);
    const std::uintptr_t last = runTo_ / page * page;
    // A private read-only file mapping: dropped pages come back from the file when touched.
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
        runReleased_ = last;
    }
}

}  // namespace engine::assets
