/*
 * Checks BulkMemory's two kinds of block on Linux. Blocks under half a huge page are page aligned
 * and not mapped, while larger ones are their own mappings aligned to huge pages. It reads
 * /proc/self/maps to show that a mapped block's address range exists while the block lives and is
 * gone after it is destroyed.
 */
#include "kit/BulkMemory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using kit::BulkMemory;

std::uintptr_t address(const void* at) {
    return reinterpret_cast<std::uintptr_t>(at);
}

// Whether one mapping of the process covers [first, first + bytes).
bool mappedWhole(const void* first, std::size_t bytes) {
    // Each line starts with a hexadecimal start-end range. A range split across two adjacent
    // mappings counts as not mapped.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream range(line);
        std::uintptr_t start = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        range >> std::hex >> start >> dash >> end;
        if (start <= address(first) && address(first) + bytes <= end) {
            return true;
        }
    }
    return false;
}

TEST(BulkMemoryTest, BlocksFromHalfAHugePageUpAreMappingsOfTheirOwnAlignedToHugePages) {
    struct Case {
        std::size_t bytes;
        bool mapped;
    };
    // The cut-off is exactly HUGE_PAGE / 2: one byte less comes from the heap, and that size
    // itself is mapped.
    const Case cases[] = {
        {1, false},
        {3 * BulkMemory::PAGE + 5, false},
        {BulkMemory::HUGE_PAGE / 2 - 1, false},
        {BulkMemory::HUGE_PAGE / 2, true},
        {3 * BulkMemory::HUGE_PAGE + 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const BulkMemory block(c.bytes);
        ASSERT_NE(block.data(), nullptr);
        EXPECT_EQ(block.size(), c.bytes);
        EXPECT_EQ(block.mapped(), c.mapped);
        EXPECT_EQ(address(block.data()) % (c.mapped ? BulkMemory::HUGE_PAGE : BulkMemory::PAGE), 0u);
        // Every byte asked for is there to write (the sanitizer checks heap blocks to the byte).
        std::memset(block.data(), 0x5a, c.bytes);
        // Filling every requested byte and reading back the last one shows the whole size is
        // usable, not just a rounded-down part.
        EXPECT_EQ(block.data()[c.bytes - 1], std::byte{0x5a});
    }
}

TEST(BulkMemoryTest, AMappedBlockIsGivenBackWhenItGoes) {
    // 2 huge pages + 7 bytes is deliberately not a whole number of huge pages.
    const std::size_t bytes = 2 * BulkMemory::HUGE_PAGE + 7;
    const void* first = nullptr;
    {
        const BulkMemory block(bytes);
        ASSERT_TRUE(block.mapped());
        first = block.data();
        block.data()[bytes - 1] = std::byte{1};
        EXPECT_TRUE(mappedWhole(first, bytes));
    }
    // Once the block is out of scope, even its first byte lies in no mapping.
    EXPECT_FALSE(mappedWhole(first, 1));
}

} // namespace
