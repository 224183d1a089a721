#include "kit/ByteArray.hpp"

#include "kit/Error.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(ByteArrayTest, ReadFileGivesTheBytesOrNull) {
    fs::path dir = fs::temp_directory_path() / ("kit-bytearray-" + std::to_string(::getpid()));
    fs::create_directories(dir);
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

TEST(ByteArrayTest, ReadUTFBytesMovesThePositionAndChecksTheLength) {
    kit::ByteArray bytes(std::vector<std::uint8_t>{'a', 'b', 0, 'c', 'd'});
    EXPECT_EQ(bytes.readUTFBytes(1), "a");
    EXPECT_EQ(bytes.readUTFBytes(3), "b") << "a zero byte ends the text";
    EXPECT_EQ(bytes.position, 4u);
    EXPECT_THROW(bytes.readUTFBytes(2), kit::Error);
    EXPECT_EQ(bytes.position, 4u);
    EXPECT_EQ(bytes.readUTFBytes(1), "d");
}

} // namespace
