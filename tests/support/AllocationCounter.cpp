/*
 * Counts the calling thread's allocations through the address sanitizer's malloc hook while at
 * least one counter is alive on that thread. The tally, the largest size and a nesting count are
 * thread-local, so counters can nest and an inner one reads the totals since the outermost began.
 * Without a sanitized build no hook is compiled in and both results stay zero.
 */
#include "support/AllocationCounter.hpp"

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define KITTEST_ALLOCATION_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KITTEST_ALLOCATION_HOOKS 1
#endif
#endif

#ifdef KITTEST_ALLOCATION_HOOKS
// The sanitizer runtime's hook registration (its header ships with clang, not with gcc).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*,
                                                                             std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace kittest {

namespace {

thread_local long allocations = 0;
thread_local std::size_t largestAllocation = 0;
thread_local int counters = 0;

#ifdef KITTEST_ALLOCATION_HOOKS
// Runs for every allocation but counts only while a counter is alive on this thread, keeping a
// running maximum: sizes 8, 64, 16 leave largest at 64.
void onMalloc(const volatile void*, std::size_t size) {
    if (counters > 0) {
        ++allocations;
        largestAllocation = size > largestAllocation ? size : largestAllocation;
    }
}

// Frees are not counted.
void onFree(const volatile void*) {}

bool hooksInstalled = false;
#endif

} // namespace

AllocationCounter::AllocationCounter() {
#ifdef KITTEST_ALLOCATION_HOOKS
    // The sanitizer keeps a handful of hook slots: install ours once.
    if (!hooksInstalled) {
        hooksInstalled = true;
        __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree);
    }
#endif
    // Post-increment: only the first live counter on this thread zeroes the tally; a nested one
    // leaves it running.
    if (counters++ == 0) {
        allocations = 0;
        largestAllocation = 0;
    }
}

AllocationCounter::~AllocationCounter() {
    --counters;
}

long AllocationCounter::count() const {
    return allocations;
}

std::size_t AllocationCounter::largest() const {
    return largestAllocation;
}

bool AllocationCounter::available() {
#ifdef KITTEST_ALLOCATION_HOOKS
    return true;
#else
    return false;
#endif
}

} // namespace kittest
