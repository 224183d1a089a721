/*
 * Checks that ReplayLine::read parses one replay line into a frame, key pairs and mouse fields. It
 * also checks that a single ReplayLine reused for every line keeps nothing from the line before.
 */
#include "kestrel/system/replay/ReplayLine.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using kestrel::CodeValuePair;
using kestrel::ReplayLine;

// One input line and what reading it must give. The four mouse numbers count only when hasMouse is
// set.
struct Expected {
    const char* line;
    std::optional<std::int32_t> frame;
    std::vector<CodeValuePair> keys;
    bool hasMouse;
    std::int32_t x, y, button, wheel;
};

// A loader reads every line into the same ReplayLine: nothing of one line may show in the next,
// whichever parts the next one lacks.
TEST(ReplayLineTest, EachLineReadsAloneThoughTheLineIsReused) {
    // The table expects a frame past the int32 range to read as no frame, a 0x prefix to read as
    // hex (0x1F gives 31), and a mouse part with only three numbers to read as no mouse.
    const std::vector<Expected> lines = {
        {"12k65:2,68:1m103,250,2,0", 12, {CodeValuePair(65, 2), CodeValuePair(68, 1)}, true, 103, 250, 2, 0},
        {"13k65:1m", 13, {CodeValuePair(65, 1)}, false, 0, 0, 0, 0},
        {"14km-3,251,0,7", 14, {}, true, -3, 251, 0, 7},
        {"15km1,2,3", 15, {}, false, 0, 0, 0, 0},
        {"4294967296k65:2m1,2,0,0", std::nullopt, {CodeValuePair(65, 2)}, true, 1, 2, 0, 0},
        {"16", 16, {}, false, 0, 0, 0, 0},
        {"0x1Fk66:1:2,67:-1,m5,6,1,0,9m", 31, {CodeValuePair(67, -1)}, true, 5, 6, 1, 0},
        {"17k65:2k66:2m1,1,1,1", 17, {CodeValuePair(65, 2)}, false, 0, 0, 0, 0},
    };
    ReplayLine read;
    for (const Expected& expected : lines) {
        read.read(expected.line);
        EXPECT_EQ(read.frame, expected.frame) << expected.line;
        EXPECT_EQ(read.keys, expected.keys) << expected.line;
        // ASSERT, so a wrong hasMouse ends the test here instead of comparing mouse fields that
        // carry no meaning.
        ASSERT_EQ(read.hasMouse, expected.hasMouse) << expected.line;
        if (expected.hasMouse) {
            EXPECT_EQ((std::vector<std::int32_t>{read.x, read.y, read.button, read.wheel}),
                      (std::vector<std::int32_t>{expected.x, expected.y, expected.button, expected.wheel}))
                << expected.line;
        }
    }
}

} // namespace
