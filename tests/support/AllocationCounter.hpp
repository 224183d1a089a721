#pragma once

#include <cstddef>

namespace kittest {

/// Counts the allocations this thread makes through the whole malloc family (malloc, calloc,
/// realloc, operator new, and those of C libraries such as cairo) while a counter is alive.
/// It reads the sanitizer's allocation hooks, so it counts only in the sanitized build;
/// `available()` says whether it can count here.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    /// The allocations made since the counter was made.
    long count() const;
    /// The size of the largest of them, in bytes.
    std::size_t largest() const;

    static bool available();
};

} // namespace kittest
