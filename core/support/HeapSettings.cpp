#include "support/HeapSettings.h"

// <features.h> (through any C library header) defines __GLIBC__; without it the test below
// is false even on glibc whenever no precompiled header happened to include it first.
#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>

namespace {

// Freed memory at the top of the heap up to this size stays with the program.
constexpr int TrimThreshold = 64 * 1024 * 1024;
// Blocks up to this size come from the heap, not from a mapping of their own that is given
// back when freed: glibc's own upper bound of the threshold it otherwise adjusts by itself,
// which setting the trim threshold switches off.
constexpr int MmapThreshold = 32 * 1024 * 1024;

std::atomic_bool g_applied{false};

} // namespace

void KeepFreedHeapMemory()
{
    if (g_applied.exchange(true))
        return;
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, MmapThreshold);
    mallopt(M_TRIM_THRESHOLD, TrimThreshold);
#endif
}
