/*
 * Replaces the global allocation operators so that each block's usable size is added to a running
 * total on allocation and subtracted on release, while a second atomic keeps the highest total
 * seen.
 */
#include "bench/support/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::size_t> g_current{0};
std::atomic<std::size_t> g_peak{0};

// Counts the usable size, which may exceed the request, because uncounted() can read the same
// figure back from the pointer alone.
void* counted(void* p) {
    if (p == nullptr) throw std::bad_alloc();
    const std::size_t now = g_current.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
    std::size_t seen = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this total is stored or another thread
    // has stored one at least as high.
    while (now > seen && !g_peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
    return p;
}

void uncounted(void* p) {
    if (p == nullptr) return;
    // The size must be read before the block is freed.
    g_current.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

std::size_t AllocationCounter::current() { return g_current.load(); }
std::size_t AllocationCounter::peak() { return g_peak.load(); }
void AllocationCounter::resetPeak() { g_peak.store(g_current.load()); }

// malloc(0) may return null, which counted() would report as bad_alloc.
void* operator new(std::size_t n) { return counted(std::malloc(n == 0 ? 1 : n)); }
void* operator new[](std::size_t n) { return counted(std::malloc(n == 0 ? 1 : n)); }
void* operator new(std::size_t n, std::align_val_t a) {
    const auto align = static_cast<std::size_t>(a);
    // Rounds the size up to a multiple of the alignment: 100 bytes at 64 become 128.
    return counted(std::aligned_alloc(align, ((n == 0 ? 1 : n) + align - 1) / align * align));
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }
void operator delete(void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::align_val_t) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { uncounted(p); }
