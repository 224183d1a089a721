#include "kit/PngCodec.hpp"

#include "kit/BitmapData.hpp"
#include "kit/Error.hpp"
#include "support/PixelAssert.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using kit::BitmapData;
using kit::PngCodec;

namespace {

std::shared_ptr<BitmapData> sample() {
    return kittest::bitmapFromRows(
        {{0xFFFF0000, 0x8000FF00, 0x00000000}, {0x010203FF, 0xFFFFFFFF, 0x7F123456}});
}

// Offset of the first byte of the named chunk's type field.
std::size_t findChunk(const std::vector<std::uint8_t>& png, const char* type) {
    for (std::size_t i = 8; i + 4 <= png.size(); ++i) {
        if (std::equal(type, type + 4, png.begin() + std::ptrdiff_t(i))) {
            return i;
        }
    }
    return 0;
}

void putBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = std::uint8_t(v >> (24 - 8 * i));
    }
}

// Rewrites the IHDR size and its CRC, so that only the size is wrong.
std::vector<std::uint8_t> withSize(std::vector<std::uint8_t> png, std::uint32_t w, std::uint32_t h) {
    std::size_t type = findChunk(png, "IHDR");
    putBigEndian(png, type + 4, w);
    putBigEndian(png, type + 8, h);
    std::uint32_t crc = std::uint32_t(crc32(0, png.data() + type, 4 + 13));
    putBigEndian(png, type + 4 + 13, crc);
    return png;
}

} // namespace

TEST(PngCodecTest, RoundTripKeepsEveryPixelExactly) {
    auto original = sample();
    auto bytes = PngCodec::encode(*original);
    auto decoded = PngCodec::decode(bytes.data(), bytes.size(), "memory");
    EXPECT_PIXELS_EQ(*decoded, *original);

    auto path = std::filesystem::temp_directory_path() / "kitgfx-roundtrip.png";
    PngCodec::encodeFile(*original, path.string());
    auto loaded = BitmapData::load(path.string());
    std::filesystem::remove(path);
    EXPECT_PIXELS_EQ(*loaded, *original);
}

TEST(PngCodecTest, BrokenFilesFailWithTheFileNameAndReason) {
    const auto good = PngCodec::encode(*sample());
    std::vector<std::uint8_t> badCrc = good;
    std::size_t idat = findChunk(badCrc, "IDAT");
    std::size_t idatLength = (std::size_t(badCrc[idat - 4]) << 24) | (std::size_t(badCrc[idat - 3]) << 16) |
                             (std::size_t(badCrc[idat - 2]) << 8) | badCrc[idat - 1];
    badCrc[idat + 4 + idatLength] ^= 0x55;
    std::vector<std::uint8_t> badData = good;
    badData[idat + 5] ^= 0x55;
    std::vector<std::uint8_t> truncated(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2));
    std::vector<std::uint8_t> headerOnly(good.begin(), good.begin() + 8);
    std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'};

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty", {}, "empty"},
        {"not a PNG", text, "not a PNG"},
        {"signature only", headerOnly, "truncated"},
        {"truncated", truncated, "truncated"},
        {"bad CRC", badCrc, "CRC"},
        {"corrupt image data", badData, "IDAT"},
        {"huge width", withSize(good, 1000000, 2), "width exceeds"},
        {"huge area", withSize(good, 16000, 16000), "too large"},
        {"zero size", withSize(good, 0, 0), "IHDR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PngCodec::decode(c.bytes.data(), c.bytes.size(), "levels/broken.png");
            ADD_FAILURE() << "no error";
        } catch (const kit::Error& e) {
            std::string message = e.what();
            EXPECT_NE(message.find("levels/broken.png"), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
    }
}

TEST(PngCodecTest, MissingFileNamesTheFile) {
    try {
        BitmapData::load("no/such/image.png");
        ADD_FAILURE() << "no error";
    } catch (const kit::Error& e) {
        EXPECT_NE(std::string(e.what()).find("no/such/image.png"), std::string::npos) << e.what();
    }
}
