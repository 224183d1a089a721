/*
 * Tests ByteArray reading whole files, reading zero-terminated text from the current position, and
 * inflating zlib data up to a byte limit. Each failure either returns an empty pointer (readFile)
 * or throws kit::Error. A failed uncompress leaves the stored bytes exactly as they were.
 */
#include "kit/ByteArray.hpp"

#include "kit/Error.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;

TEST(ByteArrayTest, ReadFileGivesTheBytesOrNull) {
    // The process id in the directory name keeps test runs running at the same time from sharing
    // files.
    fs::path dir = fs::temp_directory_path() / ("kit-bytearray-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The content holds 7 bytes, including a zero byte, a 0xFF and a two-byte UTF-8 sequence.
    // Giving the length explicitly keeps the string from stopping at the zero.
    const std::string content("id\0\xff\n\xc3\xa9", 7);
    std::ofstream(dir / "file.bin", std::ios::binary) << content;
    std::ofstream(dir / "empty.bin", std::ios::binary);

    auto bytes = kit::ByteArray::readFile((dir / "file.bin").string());
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->length(), content.size());
    EXPECT_EQ(bytes->toString(), content);

    auto empty = kit::ByteArray::readFile((dir / "empty.bin").string());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->length(), 0u);

    EXPECT_FALSE(kit::ByteArray::readFile((dir / "missing").string()));
    EXPECT_FALSE(kit::ByteArray::readFile(dir.string())) << "a directory is not a file";
    fs::remove_all(dir);
}

// The requested count is always used up, even when a zero byte ends the text early. Reading 3 from
// position 1 returns "b" and moves to 4. A read past the 5-byte end throws and leaves the position
// where it was.
TEST(ByteArrayTest, ReadUTFBytesMovesThePositionAndChecksTheLength) {
    kit::ByteArray bytes(std::vector<std::uint8_t>{'a', 'b', 0, 'c', 'd'});
    EXPECT_EQ(bytes.readUTFBytes(1), "a");
    EXPECT_EQ(bytes.readUTFBytes(3), "b") << "a zero byte ends the text";
    EXPECT_EQ(bytes.position, 4u);
    EXPECT_THROW(bytes.readUTFBytes(2), kit::Error);
    EXPECT_EQ(bytes.position, 4u);
    EXPECT_EQ(bytes.readUTFBytes(1), "d");
    EXPECT_EQ(bytes.readUTFBytes(0), "");

    kit::ByteArray empty;
    EXPECT_EQ(empty.readUTFBytes(0), "") << "an empty array has no storage to read from";
    EXPECT_EQ(empty.toString(), "");
    EXPECT_THROW(empty.readUTFBytes(1), kit::Error);
}

} // namespace

namespace {

// Deflates text with zlib at level 9. The buffer is sized with compressBound, then trimmed to the
// length compress2 reports.
std::vector<std::uint8_t> deflated(const std::string& text) {
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::vector<std::uint8_t> out(size);
    compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
              9);
    out.resize(size);
    return out;
}

// Uncompress ignores the position of 3, restarts at 0 and succeeds when the limit equals the exact
// 200000-byte size.
TEST(ByteArrayTest, UncompressInflatesWithinItsLimitOrLeavesTheBytesAlone) {
    const std::string text(200000, 'k');
    kit::ByteArray bytes(deflated(text));
    bytes.position = 3;
    bytes.uncompress(text.size());
    EXPECT_EQ(bytes.toString(), text);
    EXPECT_EQ(bytes.position, 0u);

    const std::vector<std::uint8_t> whole = deflated(text);
    struct Case {
        std::vector<std::uint8_t> data;
        std::size_t limit;
        const char* problem;
    } cases[] = {
        {whole, text.size() - 1, "more than 199999 bytes"},
        {{0x78, 0x9C, 0xFF, 0xFF}, 100, "corrupt"},
        {{1, 2, 3}, 100, "corrupt"},
        {std::vector<std::uint8_t>(whole.begin(), whole.begin() + 10), text.size(), "cut short"},
        {{}, 100, "cut short"},
    };
    for (const Case& c : cases) {
        kit::ByteArray broken(c.data);
        try {
            broken.uncompress(c.limit);
            // This is reached only when uncompress did not throw.
            ADD_FAILURE() << c.problem;
        } catch (const kit::Error& error) {
            EXPECT_NE(std::string(error.what()).find(c.problem), std::string::npos) << error.what();
        }
        // Even after an error, the stored bytes must match the input.
        EXPECT_EQ(broken.bytes(), c.data) << "unchanged";
    }
}

} // namespace
