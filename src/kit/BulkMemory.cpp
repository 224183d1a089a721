#include "kit/BulkMemory.hpp"

#include <cstdint>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace kit {

namespace {

std::size_t roundUp(std::size_t bytes, std::size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

#ifdef __linux__
// A private anonymous mapping of `length` bytes aligned to a huge page, or null. The system aligns
// mappings to pages only: map one huge page more and give back what lies outside.
std::byte* mapAligned(std::size_t length) {
    void* const start = mmap(nullptr, length + BulkMemory::HUGE_PAGE, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) {
        return nullptr;
    }
    auto* const first = static_cast<std::byte*>(start);
    auto* const aligned = first + (roundUp(reinterpret_cast<std::uintptr_t>(first), BulkMemory::HUGE_PAGE) -
                                   reinterpret_cast<std::uintptr_t>(first));
    const std::size_t head = static_cast<std::size_t>(aligned - first);
    if (head != 0) {
        munmap(first, head);
    }
    if (head != BulkMemory::HUGE_PAGE) {
        munmap(aligned + length, BulkMemory::HUGE_PAGE - head);
    }
    // Only advice: without huge pages the block works the same, one fault a page.
    madvise(aligned, length, MADV_HUGEPAGE);
    return aligned;
}
#endif

} // namespace

BulkMemory::BulkMemory(std::size_t bytes) : _size(bytes) {
#ifdef __linux__
    if (bytes >= HUGE_PAGE / 2 && bytes <= SIZE_MAX - 2 * HUGE_PAGE) {
        const std::size_t length = roundUp(bytes, HUGE_PAGE);
        _data = mapAligned(length);
        if (_data != nullptr) {
            _mapped = length;
            return;
        }
    }
#endif
    _data = static_cast<std::byte*>(::operator new (bytes, std::align_val_t{PAGE}));
}

BulkMemory::~BulkMemory() {
#ifdef __linux__
    if (_mapped != 0) {
        munmap(_data, _mapped);
        return;
    }
#endif
    ::operator delete (_data, std::align_val_t{PAGE});
}

} // namespace kit
