/*
 * Checks the one-line text form of a FrameRecord: the step number, k, code:value key pairs joined
 * by commas, m, then four mouse numbers joined by commas. Content flattens a record into
 * comparable values, with an absent list or sample as nullopt, so tables can state each case;
 * describe prints one for failure messages. The cases cover round trips through save and load,
 * create's rounding, destroy, and the exact reading that read, load, readInteger and readInt give
 * to malformed text.
 */
#include "kestrel/system/replay/FrameRecord.hpp"

#include "kestrel/KrMake.hpp"
#include "kestrel/system/replay/MouseRecord.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using kestrel::CodeValuePair;
using kestrel::FrameRecord;
using kestrel::MouseRecord;

// A plain 32-bit copy of a sample's x, y, button and wheel, comparable through the defaulted ==.
struct Mouse {
    std::int32_t x, y, button, wheel;
    friend bool operator==(const Mouse&, const Mouse&) = default;
};

// What a record holds, in a form a table can state.
struct Content {
    std::int32_t frame = 0;
    std::optional<FrameRecord::KeyList> keys;
    std::optional<Mouse> mouse;
    friend bool operator==(const Content&, const Content&) = default;
};

// Flattens a record for comparison. x and y are cast to 32 bits, button and wheel are copied as
// they are, and an absent list or sample stays nullopt.
Content contentOf(const FrameRecord& record) {
    Content content;
    content.frame = record.frame;
    if (record.keys) {
        content.keys = *record.keys;
    }
    if (record.mouse) {
        content.mouse =
            Mouse{static_cast<std::int32_t>(record.mouse->x), static_cast<std::int32_t>(record.mouse->y),
                  record.mouse->button, record.mouse->wheel};
    }
    return content;
}

// Prints a Content for failure messages, writing null for an absent list or sample.
std::string describe(const Content& content) {
    std::string out = "frame " + std::to_string(content.frame) + " keys ";
    if (content.keys) {
        for (const CodeValuePair& pair : *content.keys) {
            out += std::to_string(pair.code) + ":" + std::to_string(pair.value) + " ";
        }
    } else {
        out += "null ";
    }
    out += "mouse ";
    out += content.mouse
               ? std::to_string(content.mouse->x) + "," + std::to_string(content.mouse->y) + "," +
                     std::to_string(content.mouse->button) + "," + std::to_string(content.mouse->wheel)
               : "null";
    return out;
}

using Pairs = FrameRecord::KeyList;

TEST(FrameRecordTest, RecordsWriteTheirLineAndReadItBack) {
    struct Case {
        Content content;
        const char* line;
    };
    // An absent list or sample writes nothing in its place, as "12km" shows.
    const Case cases[] = {
        {{12, Pairs{CodeValuePair(65, 2), CodeValuePair(68, 1)}, Mouse{103, 250, 2, 0}},
         "12k65:2,68:1m103,250,2,0"},
        {{13, Pairs{CodeValuePair(65, 1)}, std::nullopt}, "13k65:1m"},
        {{14, std::nullopt, Mouse{103, 251, 0, 0}}, "14km103,251,0,0"},
        {{0, Pairs{CodeValuePair(37, -1), CodeValuePair(39, 2), CodeValuePair(255, 1)}, std::nullopt},
         "0k37:-1,39:2,255:1m"},
        {{2147483647, std::nullopt, Mouse{-5, -2147483647 - 1, -2, -3}}, "2147483647km-5,-2147483648,-2,-3"},
        {{7, std::nullopt, Mouse{0, 0, 0, 120}}, "7km0,0,0,120"},
        {{12, std::nullopt, std::nullopt}, "12km"},
    };
    for (const Case& c : cases) {
        FrameRecord written;
        // The record gets its own shared copy of the table's list, or null when the case has none.
        written.create(c.content.frame, c.content.keys ? std::make_shared<Pairs>(*c.content.keys) : nullptr,
                       c.content.mouse
                           ? kestrel::make<MouseRecord>(c.content.mouse->x, c.content.mouse->y,
                                                        c.content.mouse->button, c.content.mouse->wheel)
                           : nullptr);
        EXPECT_EQ(written.save(), c.line) << describe(c.content);

        FrameRecord read;
        // load returns the record it filled.
        EXPECT_EQ(read.load(c.line), &read);
        EXPECT_EQ(contentOf(read), c.content) << c.line << " read as " << describe(contentOf(read));
    }
}

TEST(FrameRecordTest, CreateRoundsTheStepNumberDownAndAnEmptyKeyListWritesNothing) {
    FrameRecord record;
    // create returns the record. 3.9 becomes 3, and an empty list writes nothing between k and m.
    EXPECT_EQ(record.create(3.9, std::make_shared<Pairs>(), nullptr), &record);
    EXPECT_EQ(record.frame, 3);
    EXPECT_EQ(record.save(), "3km");
    record.create(-0.5, nullptr, nullptr);
    // -0.5 becomes -1, so the step number is rounded down, not toward zero.
    EXPECT_EQ(record.frame, -1);
}

TEST(FrameRecordTest, DestroyDropsTheKeysAndTheSampleButLeavesThemToTheirOwner) {
    auto keys = std::make_shared<Pairs>(Pairs{CodeValuePair(65, 2)});
    auto mouse = kestrel::make<MouseRecord>(1, 2, 0, 0);
    FrameRecord record;
    record.create(4, keys, mouse);
    record.destroy();
    EXPECT_EQ(record.keys, nullptr);
    EXPECT_EQ(record.mouse, nullptr);
    // destroy keeps the step number and lets go of only the list and the sample, which the test
    // still holds whole.
    EXPECT_EQ(record.frame, 4);
    EXPECT_EQ(keys->size(), 1u);
    EXPECT_EQ(mouse->x, 1);
}

TEST(FrameRecordTest, LinesThatDoNotParseGiveTheirDefinedReading) {
    struct Case {
        const char* what;
        const char* line;
        bool usable;
        Content content;
    };
    // read fills the record as far as the line allows and returns whether the line is usable. Even
    // an unusable line leaves what it read, such as the key list after a step number of
    // 2147483648.
    const Case cases[] = {
        {"a key piece without a colon is skipped", "5k65m", true, {5, std::nullopt, std::nullopt}},
        {"a key piece of three parts is skipped",
         "5k65:1:2,66:2m",
         true,
         {5, Pairs{CodeValuePair(66, 2)}, std::nullopt}},
        {"a colon and nothing gives the value 0",
         "5k65:m",
         true,
         {5, Pairs{CodeValuePair(65, 0)}, std::nullopt}},
        {"a trailing comma is an empty piece",
         "5k65:2,m",
         true,
         {5, Pairs{CodeValuePair(65, 2)}, std::nullopt}},
        {"three mouse numbers give no sample", "5km1,2,3", true, {5, std::nullopt, std::nullopt}},
        {"a fourth empty mouse number reads 0", "5km1,2,3,", true, {5, std::nullopt, Mouse{1, 2, 3, 0}}},
        {"mouse numbers after the fourth are ignored",
         "5km1,2,3,4,5",
         true,
         {5, std::nullopt, Mouse{1, 2, 3, 4}}},
        {"no k: no keys and no mouse", "1234", true, {1234, std::nullopt, std::nullopt}},
        {"no m: all keys", "8k65:2", true, {8, Pairs{CodeValuePair(65, 2)}, std::nullopt}},
        {"pieces after a second k are ignored",
         "8k65:2k66:2m1,2,0,0",
         true,
         {8, Pairs{CodeValuePair(65, 2)}, std::nullopt}},
        {"pieces after a second m are ignored",
         "8km1,2,0,0m3,4,0,0",
         true,
         {8, std::nullopt, Mouse{1, 2, 0, 0}}},
        {"a step number that is no number reads 0",
         "xk65:2m",
         true,
         {0, Pairs{CodeValuePair(65, 2)}, std::nullopt}},
        {"blanks and a sign before a number",
         " +9k 65:-1m",
         true,
         {9, Pairs{CodeValuePair(65, -1)}, std::nullopt}},
        {"text after the digits is ignored",
         "9zzk65q:2q,66:1.5m1.9,2,0,0",
         true,
         {9, Pairs{CodeValuePair(65, 2), CodeValuePair(66, 1)}, Mouse{1, 2, 0, 0}}},
        {"hexadecimal at the start of a piece",
         "0x1Fk0x41:2m0X10,0,0,0",
         true,
         {31, Pairs{CodeValuePair(65, 2)}, Mouse{16, 0, 0, 0}}},
        {"a sign before 0x reads decimal", "-0x10k", true, {0, std::nullopt, std::nullopt}},
        {"a key code beyond 32 bits is skipped",
         "5k4294967361:2,66:2m",
         true,
         {5, Pairs{CodeValuePair(66, 2)}, std::nullopt}},
        {"a key code beyond 64 bits is skipped",
         "5k99999999999999999999999:2m",
         true,
         {5, std::nullopt, std::nullopt}},
        {"key values are kept as written",
         "5k65:3,66:-2,67:-1m",
         true,
         {5, Pairs{CodeValuePair(65, 3), CodeValuePair(66, -2), CodeValuePair(67, -1)}, std::nullopt}},
        {"key codes outside the key table are kept",
         "5k-1:2,300:1,65535:2m",
         true,
         {5, Pairs{CodeValuePair(-1, 2), CodeValuePair(300, 1), CodeValuePair(65535, 2)}, std::nullopt}},
        {"a mouse number beyond 32 bits drops the sample",
         "5km2147483648,0,0,0",
         true,
         {5, std::nullopt, std::nullopt}},
        {"a wheel beyond 32 bits drops the sample",
         "5km1,2,0,-2147483649",
         true,
         {5, std::nullopt, std::nullopt}},
        {"a step number beyond 32 bits makes the line unusable",
         "2147483648k65:2m",
         false,
         {0, Pairs{CodeValuePair(65, 2)}, std::nullopt}},
        {"the lowest 64-bit number is read, and out of range",
         "-9223372036854775808km",
         false,
         {0, std::nullopt, std::nullopt}},
        {"an empty line", "", true, {0, std::nullopt, std::nullopt}},
        {"letters only", "kmkm", true, {0, std::nullopt, std::nullopt}},
    };
    // Each case starts from a fresh record. 4294967361 is 2^32 + 65, so a code narrowed to 32 bits
    // would have become 65, and the table expects it skipped instead. 1.5 and 1.9 read as 1
    // because reading stops at the point. -0x10 reads as -0 and stops at the x.
    for (const Case& c : cases) {
        FrameRecord record;
        EXPECT_EQ(record.read(c.line), c.usable) << c.what;
        EXPECT_EQ(contentOf(record), c.content) << c.what << ": read as " << describe(contentOf(record));
    }
}

// A second load leaves nothing of the first: the keys and the sample are gone, not merged.
TEST(FrameRecordTest, LoadingAgainReplacesWhatTheRecordHeld) {
    FrameRecord record;
    record.load("3k65:2m1,2,0,0");
    record.load("4km");
    EXPECT_EQ(contentOf(record), (Content{4, std::nullopt, std::nullopt}));
}

TEST(FrameRecordTest, IntegersReadAsTheReplayTextWritesThem) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // Blanks and one sign may lead, and digits run until the first other character. Text with no
    // digits reads 0. 0x or 0X switches to hexadecimal only at the very start, so " 0x10" reads 0.
    // Anything past the 64-bit range gives nullopt, however many leading zeros come first.
    const Case cases[] = {
        {"0", 0},
        {"", 0},
        {"-", 0},
        {"abc", 0},
        {"  \t-42xyz", -42},
        {"0x", 0},
        {"0xff", 255},
        {"0XfFz", 255},
        {" 0x10", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"0x7fffffffffffffff", INT64_MAX},
        {"0x8000000000000000", std::nullopt},
        {"000000000000000000000000000000012", 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameRecord::readInteger(c.text), c.value) << '"' << c.text << '"';
    }
    // readInt reads the same text but gives nullopt for anything past the 32-bit range, as
    // 2147483648 shows.
    EXPECT_EQ(FrameRecord::readInt("2147483647"), 2147483647);
    EXPECT_EQ(FrameRecord::readInt("-2147483648"), INT32_MIN);
    EXPECT_EQ(FrameRecord::readInt("2147483648"), std::nullopt);
}

} // namespace
