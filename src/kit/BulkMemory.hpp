#pragma once

#include <cstddef>

namespace kit {

/// A large block of memory taken from the system in one piece and given back when the block goes.
///
/// The first touch of fresh memory costs a page fault per 4 KiB page, which on a virtual machine
/// costs more than most of what is done with the page. A block of half a huge page (1 MiB) or more
/// is therefore mapped on its own, rounded up to whole huge pages (2 MiB), aligned to them and
/// offered to the system for huge pages: where it takes them, the first touch costs one fault a
/// huge page. Pages are still mapped on first touch, so room asked for but never used costs address
/// space only. Smaller blocks, and every block where the system cannot map memory, come from the
/// heap. Either way the block is page aligned and its contents are unspecified.
class BulkMemory {
public:
    /// Room for `bytes`; raises std::bad_alloc when there is none.
    explicit BulkMemory(std::size_t bytes);
    BulkMemory(const BulkMemory&) = delete;
    BulkMemory& operator=(const BulkMemory&) = delete;
    ~BulkMemory();

    std::byte* data() const { return _data; }
    /// The bytes asked for; the block may hold more.
    std::size_t size() const { return _size; }
    /// Whether the block is a mapping of its own rather than heap memory.
    bool mapped() const { return _mapped != 0; }

    static constexpr std::size_t PAGE = 4096;
    static constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;

private:
    std::byte* _data = nullptr;
    std::size_t _size = 0;
    // The length of the mapping, 0 for heap memory.
    std::size_t _mapped = 0;
};

} // namespace kit
